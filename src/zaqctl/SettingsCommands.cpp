#include "zaqctl/SettingsCommands.h"

#include <cstdio>
#include <optional>
#include <string_view>

#include "platform/Encoding.h"
#include "settings/CSettingsStore.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"

namespace zaq::ctl {
namespace {

// Most values are plain ASCII, which reads the same in cp1251 and UTF-8; converting a
// thousand list entries one by one costs more than reading the file.
std::string ToUtf8(std::string_view cp1251) {
    for (char c : cp1251) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return Cp1251ToUtf8(cp1251);
        }
    }
    return std::string(cp1251);
}

void Line(std::string& out, std::string_view section, std::string_view key,
          std::string_view value) {
    out += section;
    out += '.';
    out += key;
    out += '=';
    out += value;
    out += '\n';
}

template <typename Entry, typename Dir, typename Name>
void ListLines(std::string& out, std::string_view section,
               const std::array<Entry, kListCapacity>& list, std::uint16_t count, Dir dir,
               Name name) {
    for (std::size_t i = 0; i < ListLength(count); ++i) {
        const std::string index = std::to_string(i);
        Line(out, section, "DIR" + index, ToUtf8((list[i].*dir).view()));
        Line(out, section, "NAME" + index, ToUtf8((list[i].*name).view()));
    }
}

std::string Describe(const Settings& settings) {
    std::string out;
    // Room for the longest lines up front: growing by doubling touches twice the pages.
    out.reserve(4096 + (ListLength(settings.curveCount) + ListLength(settings.mappingCount)) * 160);
    for (const SettingsKey& key : SettingsKeys()) {
        std::string value = FormatValue(settings, key);
        if (key.secret && !value.empty()) {
            value = "***";
        }
        Line(out, key.section, key.key, IsNumber(key) ? value : ToUtf8(value));
        switch (ListAfter(key)) {
            case SettingsList::None:
                break;
            case SettingsList::Curves:
                ListLines(out, key.section, settings.curves, settings.curveCount,
                          &TravelTimeCurve::directory, &TravelTimeCurve::name);
                break;
            case SettingsList::Mappings:
                ListLines(out, key.section, settings.mappings, settings.mappingCount,
                          &DirectoryMapping::localDirectory, &DirectoryMapping::databaseDirectory);
                break;
        }
    }
    return out;
}

// The whole text must be a number that fits the field.
std::optional<std::uint16_t> ParseNumber(std::string_view text, bool isSigned) {
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.size() > 6) {
        return std::nullopt;
    }
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    if (negative) {
        value = -value;
    }
    const long low = isSigned ? -32768 : 0;
    const long high = isSigned ? 32767 : 65535;
    if (value < low || value > high) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

struct Change {
    const SettingsKey* key;
    std::string text;  // cp1251, for text keys
    std::uint16_t number = 0;
};

std::optional<Change> ParsePair(std::string_view pair, std::string& problem) {
    auto equals = pair.find('=');
    auto dot = pair.find('.');
    if (equals == std::string_view::npos || dot == std::string_view::npos || dot > equals ||
        dot == 0 || dot + 1 == equals) {
        problem = "expected SECTION.KEY=VALUE";
        return std::nullopt;
    }
    std::string_view section = pair.substr(0, dot);
    std::string_view key = pair.substr(dot + 1, equals - dot - 1);
    std::string_view value = pair.substr(equals + 1);
    const SettingsKey* found = FindSettingsKey(section, key);
    if (!found) {
        problem = "no such setting (see `zaqctl show` for the keys)";
        return std::nullopt;
    }
    Change change{found, {}, 0};
    if (IsNumber(*found)) {
        auto number = ParseNumber(value, IsSigned(*found));
        if (!number) {
            problem = IsSigned(*found) ? "expected a whole number from -32768 to 32767"
                                       : "expected a whole number from 0 to 65535";
            return std::nullopt;
        }
        change.number = *number;
    } else {
        if (value.find_first_of("\r\n") != std::string_view::npos) {
            problem = "a value cannot hold a line break";
            return std::nullopt;
        }
        change.text = Utf8ToCp1251(value);
    }
    return change;
}

}  // namespace

int ShowCommand(const std::vector<std::string>& arguments) {
    if (!arguments.empty()) {
        std::fprintf(stderr, "zaqctl show: takes no arguments\n");
        return 2;
    }
    // As the GUI starts: the connection attempt's report or error goes to stderr.
    CSettingsStore store;
    store.Load();
    const std::string text = Describe(GlobalSettings());
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

int SetCommand(const std::vector<std::string>& arguments) {
    std::vector<Change> changes;
    bool refused = false;
    for (const std::string& pair : arguments) {
        std::string problem;
        if (auto change = ParsePair(pair, problem)) {
            changes.push_back(std::move(*change));
        } else {
            std::fprintf(stderr, "zaqctl set: %s: %s\n", pair.c_str(), problem.c_str());
            refused = true;
        }
    }
    if (refused) {
        std::fprintf(stderr, "zaqctl set: nothing was written\n");
        return 1;
    }
    CSettingsStore store;
    store.ReadFromFiles();
    Settings& settings = GlobalSettings();
    for (const Change& change : changes) {
        if (IsNumber(*change.key)) {
            StoreNumber(settings, *change.key, change.number);
        } else {
            StoreText(settings, *change.key, change.text);
        }
    }
    return store.SaveSettings(store.WindowsDirectoryFile()) ? 0 : 1;
}

}  // namespace zaq::ctl
