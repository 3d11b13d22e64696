/*
 * Starts pairs of zaqctl set processes at the same moment on one shared ZAQ.ini and checks that no
 * process wipes out what another wrote. Each round launches one process per key, waits for them
 * all, then reads the file back with ValueIn and compares it with the values of that round. The
 * file carries over from round to round, so the values have to be unique for an old one to show up
 * as a loss.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace zaq {
namespace {

using test::TempDir;

// Starts the built zaqctl with the Windows directory given, its output thrown away.
pid_t StartZaqctl(const std::string& windows, const std::string& work,
                  std::vector<std::string> arguments) {
    // The program's path leads the list, ahead of the command and its pairs.
    arguments.insert(arguments.begin(), ZAQCTL_PATH);
    test::ChildOptions options;
    options.setEnv = {{"WINDIR", windows}};
    options.directory = work;
    return test::StartChild(std::move(arguments), options);
}

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

// The value of a key as the profile functions read it: sections and keys without regard
// to case, the first of each.
std::string ValueIn(const std::string& file, const std::string& section, const std::string& key) {
    // The parameters are copies, so the upper-casing in place leaves the caller's strings alone.
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    auto same = [](std::string a, std::string b) {
        for (auto* s : {&a, &b}) {
            for (char& c : *s) {
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
        }
        return a == b;
    };
    std::istringstream in(file);
    bool inSection = false;
    for (std::string line; std::getline(in, line);) {
        line = Trimmed(line);
        if (line.starts_with("[")) {
            // Every header line decides anew, so the next section's header also ends the one
            // searched.
            inSection = same(line, "[" + section + "]");
        } else if (inSection) {
            const auto equals = line.find('=');
            if (equals != std::string::npos && same(Trimmed(line.substr(0, equals)), key)) {
                return line.substr(equals + 1);
            }
        }
    }
    // No written value looks like this, so an absent key counts as a lost change.
    return "<missing>";
}

struct Key {
    const char* section;
    const char* key;
};

// Two saves at once on different keys: both changes must be in the file afterwards. Five
// pairs run side by side, each on keys of its own.
TEST(ConcurrentSet, ThreeHundredPairsOfSetsOnDifferentKeysLoseNoChange) {
    constexpr int kPairs = 300;
    const std::vector<Key> keys{{"DATABASE", "ODBC"},     {"DATABASE", "USER"},
                                {"DATABASE", "ODBC_CSS"}, {"DATABASE", "USER_CSS"},
                                {"ZAQ", "DIR"},           {"DATA", "DIR"},
                                {"TEB", "DIR"},           {"OUT", "DIR"},
                                {"DIR", "CSSDATAPATH"},   {"DIR", "IMSREBPATH"}};
    const int side = static_cast<int>(keys.size()) / 2;
    TempDir windows;
    TempDir work;
    windows.write("ZAQ.ini", "[DATABASE]\r\nODBC=ZAQ\r\n");
    int lost = 0;
    int failed = 0;
    std::string firstLoss;
    for (int first = 0; first < kPairs; first += side) {
        std::vector<pid_t> running;
        std::vector<std::string> values;
        for (std::size_t k = 0; k < keys.size(); ++k) {
            // Neighbouring keys share a pair number: with first = 10, k = 6 and k = 7 both belong
            // to pair 13 and write P13K6 and P13K7.
            const int pair = first + static_cast<int>(k) / 2;
            values.push_back("P" + std::to_string(pair) + "K" + std::to_string(k));
            running.push_back(StartZaqctl(
                windows.path(), work.path(),
                {"set", std::string(keys[k].section) + "." + keys[k].key + "=" + values.back()}));
        }
        // The file is read only after the last process has ended. Failed runs are counted apart
        // from lost changes.
        for (pid_t pid : running) {
            failed += test::WaitForChild(pid) == 0 ? 0 : 1;
        }
        const std::string file = windows.read("ZAQ.ini");
        for (std::size_t k = 0; k < keys.size(); k += 2) {
            // Steps two keys at a time, so the key list must have an even length. One wrong value
            // is enough to lose the pair.
            const bool kept = ValueIn(file, keys[k].section, keys[k].key) == values[k] &&
                              ValueIn(file, keys[k + 1].section, keys[k + 1].key) == values[k + 1];
            if (!kept) {
                ++lost;
                if (firstLoss.empty()) {
                    firstLoss = values[k] + " / " + values[k + 1] + " in:\n" + file;
                }
            }
        }
    }
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(lost, 0) << "pairs that lost a change, of " << kPairs << "; first: " << firstLoss;
}

}  // namespace
}  // namespace zaq
