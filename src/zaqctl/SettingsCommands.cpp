/*
 * Prints the settings as SECTION.KEY=VALUE lines and changes them from arguments of the same form.
 * ShowCommand loads the files into the global Settings and lets Describe format them. SetCommand
 * turns its arguments into Change records before it touches any setting, then reads the file that
 * is saved, applies the changes to the global Settings and saves them. The order there matters:
 * record keys with the list counts come first, then the entries a raised count uncovers, then the
 * changes to single entries. Text is UTF-8 outside and cp1251 in the record.
 */
#include "zaqctl/SettingsCommands.h"

#include <cstdio>
#include <optional>
#include <string_view>

#include "platform/AsciiCase.h"
#include "platform/Decimal.h"
#include "platform/Encoding.h"
#include "platform/Quoted.h"
#include "settings/ListEditing.h"
#include "settings/ProfileFile.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"
#include "store/CSettingsStore.h"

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
    // Entry 0 gives DIR0 and then NAME0, the names that ParseListKey accepts back.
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
        // An empty secret is shown as empty, so that a password not set can be told from one that
        // is hidden.
        if (key.secret && !value.empty()) {
            value = "***";
        }
        Line(out, key.section, key.key, IsNumber(key) ? value : ToUtf8(value));
        // A list has no key of its own in the table: its entries are printed straight after the
        // key that ListAfter ties them to.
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
    // The sign is taken off first, so the limit below counts digits only.
    const bool negative = TakeSign(text);
    // Six digits at the most, zeros in front included.
    if (text.size() > 6) {
        return std::nullopt;
    }
    // Six digits give 999999 at the most, which fits the type, so the range check below sees the
    // true value: "065535" passes, "0065535" was already refused for its length.
    const std::optional<std::uint32_t> digits = ParseDigits<std::uint32_t>(text);
    if (!digits) {
        return std::nullopt;
    }
    // Converted before the minus is applied, since negating the unsigned value would wrap around.
    // "-0" gives 0 and so passes for an unsigned field too.
    const long value = negative ? -static_cast<long>(*digits) : static_cast<long>(*digits);
    const long low = isSigned ? -32768 : 0;
    const long high = isSigned ? 32767 : 65535;
    if (value < low || value > high) {
        return std::nullopt;
    }
    // A negative number travels as its 16-bit pattern: -1 becomes 65535.
    return static_cast<std::uint16_t>(value);
}

// One SECTION.KEY=VALUE of `set`: a key of the record, or an entry of one of its lists.
struct Change {
    std::string name;  // SECTION.KEY as given, for messages; never the value
    // Null for a list entry, which list, index and nameField then describe.
    const SettingsKey* key = nullptr;
    // Stays None when key is set; the check against the list counts in SetCommand skips a change
    // by this.
    SettingsList list = SettingsList::None;
    // Counted from 0 and below kListCapacity once ParseListKey has accepted it.
    std::size_t index = 0;
    bool nameField = false;  // NAMEi, else DIRi
    std::string text;        // cp1251, for text keys
    std::uint16_t number = 0;
};

bool SameTarget(const Change& a, const Change& b) {
    // A record key never equals a list entry, because one of the two pointers is then null. Of two
    // entries, DIR1 and NAME1 of the same list are different targets.
    if (a.key || b.key) {
        return a.key == b.key;
    }
    return a.list == b.list && a.index == b.index && a.nameField == b.nameField;
}

// DIRi or NAMEi of the curve or mapping list, i written as `show` prints it.
bool ParseListKey(std::string_view section, std::string_view key, Change& change) {
    // The list is set before the key is known to be good, so after a false the change is partly
    // filled and has to be dropped, as ParsePair does.
    if (EqualsIgnoringAsciiCase(section, "GODOGRAPH")) {
        change.list = SettingsList::Curves;
    } else if (EqualsIgnoringAsciiCase(section, "DIRSMAP")) {
        change.list = SettingsList::Mappings;
    } else {
        return false;
    }
    std::string_view digits;
    // Longer than the word itself, so that at least one character is left for the index: "NAME12"
    // leaves "12", a bare "NAME" is refused.
    if (key.size() > 4 && EqualsIgnoringAsciiCase(key.substr(0, 4), "NAME")) {
        change.nameField = true;
        digits = key.substr(4);
    } else if (key.size() > 3 && EqualsIgnoringAsciiCase(key.substr(0, 3), "DIR")) {
        digits = key.substr(3);
    } else {
        return false;
    }
    // "DIR0" and "DIR7" pass, "DIR07" does not: an entry has a single spelling, the one without
    // leading zeros.
    if (digits.size() > 3 || (digits.size() > 1 && digits[0] == '0')) {
        return false;
    }
    const std::optional<std::size_t> index = ParseDigits<std::size_t>(digits);
    if (!index || *index >= kListCapacity) {
        return false;
    }
    change.index = *index;
    return true;
}

std::size_t ListFieldCapacity(const Change& change) {
    // The capacities differ by field, so the pairing has to match Apply: for a mapping, NAME is
    // the database directory and DIR the local one.
    if (change.list == SettingsList::Curves) {
        return change.nameField ? decltype(TravelTimeCurve::name)::kCapacity
                                : decltype(TravelTimeCurve::directory)::kCapacity;
    }
    return change.nameField ? decltype(DirectoryMapping::databaseDirectory)::kCapacity
                            : decltype(DirectoryMapping::localDirectory)::kCapacity;
}

std::size_t FieldCapacity(const SettingsKey& key) {
    // key.field is a variant of member pointers, and the type of the member it points to carries
    // the capacity. Settings{} stands inside decltype, so no record is built, and decay strips the
    // reference that the expression's type has. The 0 for numbers is no limit: ParsePair asks only
    // about keys that are not numbers.
    return std::visit(
        [](auto member) -> std::size_t {
            using T = std::decay_t<decltype(Settings{}.*member)>;
            if constexpr (std::is_integral_v<T>) {
                return 0;
            } else {
                return T::kCapacity;
            }
        },
        key.field);
}

bool IsCount(const SettingsKey& key) {
    // get_if gives null for a field of another type; of the unsigned numbers only the two list
    // counts match.
    auto* field = std::get_if<std::uint16_t Settings::*>(&key.field);
    return field && (*field == &Settings::curveCount || *field == &Settings::mappingCount);
}

// The problem with a text value, or empty when it can be stored as given.
std::string TextProblem(std::string_view value, std::size_t capacity, std::string& cp1251) {
    // A value takes one line of the settings file; what follows a break would be read as a line of
    // its own.
    if (value.find_first_of("\r\n") != std::string_view::npos) {
        return "a value cannot hold a line break";
    }
    std::optional<std::string> converted = Utf8ToCp1251Exact(value);
    // Never the value itself: a password typed under a mistaken key would be shown.
    if (!converted) {
        return "the value holds a character that the settings file's code page (cp1251) cannot "
               "hold";
    }
    // Measured after the conversion, where a character is one byte: a Cyrillic letter counts once
    // here, though it took two bytes in UTF-8.
    if (converted->size() > capacity) {
        return "longer than the field's " + std::to_string(capacity) + " characters";
    }
    // Set only when no problem is returned; on the other paths the caller's string is left as it
    // was.
    cp1251 = std::move(*converted);
    return {};
}

std::optional<Change> ParsePair(std::string_view pair, std::string& problem) {
    // The first of each counts, so a value may hold both: "DATABASE.ODBC_CSS=a.b=c" has the value
    // "a.b=c". A dot found only behind the equals sign, as in "KEY=a.b", belongs to the value and
    // leaves the pair without a section.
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
    Change change;
    change.name = std::string(pair.substr(0, equals));
    // The record's own keys are looked up first; only a name not found there is tried as a list
    // entry.
    change.key = FindSettingsKey(section, key);
    if (!change.key) {
        if (!ParseListKey(section, key, change)) {
            problem = "no such setting (see `zaqctl show` for the keys)";
            return std::nullopt;
        }
        // Text that reads back as the marker would delete the entry's keys on the next save.
        if (ReadsAsDeletionMarker(value)) {
            problem = Quoted(kDeletionMarker) + " marks deleted entries";
            return std::nullopt;
        }
        problem = TextProblem(value, ListFieldCapacity(change), change.text);
        if (!problem.empty()) {
            return std::nullopt;
        }
        return change;
    }
    if (IsNumber(*change.key)) {
        auto number = ParseNumber(value, IsSigned(*change.key));
        // The lists are arrays of kListCapacity entries, so a count has a tighter limit than its
        // 16-bit field.
        if (IsCount(*change.key) && number && *number > kListCapacity) {
            problem = "expected a count from 0 to " + std::to_string(kListCapacity);
            return std::nullopt;
        }
        if (!number) {
            problem = IsSigned(*change.key) ? "expected a whole number from -32768 to 32767"
                                            : "expected a whole number from 0 to 65535";
            return std::nullopt;
        }
        change.number = *number;
        return change;
    }
    problem = TextProblem(value, FieldCapacity(*change.key), change.text);
    if (!problem.empty()) {
        return std::nullopt;
    }
    return change;
}

void Apply(const Change& change, Settings& settings) {
    if (change.key) {
        if (IsNumber(*change.key)) {
            StoreNumber(settings, *change.key, change.number);
        } else {
            StoreText(settings, *change.key, change.text);
        }
        return;
    }
    // The index was checked against the arrays' capacity when it was parsed, not against the
    // count, so this stays inside the array even for an entry that SetCommand refuses afterwards.
    if (change.list == SettingsList::Curves) {
        TravelTimeCurve& curve = settings.curves[change.index];
        if (change.nameField) {
            curve.name = change.text;
        } else {
            curve.directory = change.text;
        }
    } else {
        DirectoryMapping& mapping = settings.mappings[change.index];
        if (change.nameField) {
            mapping.databaseDirectory = change.text;
        } else {
            mapping.localDirectory = change.text;
        }
    }
}

// The entries a raised count brings into a list, as ZAQ reads them from the file then: the
// record never read the positions behind the count it was loaded with.
template <typename Entry, typename Name, typename Dir>
void ReadEntriesBehind(const ProfileFile& file, std::string_view section,
                       std::array<Entry, kListCapacity>& list, std::size_t from,
                       std::uint16_t count, Name name, Dir dir) {
    // From the old count up to the new one: 3 raised to 5 reads entries 3 and 4, and a count that
    // was lowered or kept reads nothing.
    for (std::size_t i = from; i < ListLength(count); ++i) {
        const std::string index = std::to_string(i);
        // Read whole: the field cuts what it cannot hold.
        (list[i].*name) = file.ReadText(section, "NAME" + index, "", 1024);
        (list[i].*dir) = file.ReadText(section, "DIR" + index, "", 1024);
    }
}

}  // namespace

int ShowCommand(const std::vector<std::string>& arguments) {
    const bool verbose = arguments.size() == 1 && arguments[0] == "--verbose";
    if (!arguments.empty() && !verbose) {
        std::fprintf(stderr, "usage: zaqctl show [--verbose]\n");
        return 2;
    }
    // The files only: a listing must not wait for a server.
    CSettingsStore store;
    const CSettingsStore::Source source = store.ReadFromFiles();
    // Checked before anything is printed, so that a file that could not be read does not pass for
    // a listing of its settings.
    if (store.ReadError()) {
        std::fprintf(stderr, "zaqctl show: %s\n", store.ReadError()->message.c_str());
        return 1;
    }
    // Goes to stderr, which leaves stdout with nothing but setting lines.
    if (verbose) {
        switch (source) {
            case CSettingsStore::Source::LocalFile:
                std::fprintf(stderr, "zaqctl show: read %s\n", store.LocalFile().c_str());
                break;
            case CSettingsStore::Source::WindowsDirectoryFile:
                std::fprintf(stderr, "zaqctl show: read %s\n",
                             store.WindowsDirectoryFile().c_str());
                break;
            case CSettingsStore::Source::Defaults:
                std::fprintf(stderr, "zaqctl show: neither %s nor %s exists: built-in defaults\n",
                             store.LocalFile().c_str(), store.WindowsDirectoryFile().c_str());
                break;
        }
    }
    const std::string text = Describe(GlobalSettings());
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

int SetCommand(const std::vector<std::string>& arguments) {
    if (arguments.empty()) {
        std::fprintf(stderr, "usage: zaqctl set SECTION.KEY=VALUE ...\n");
        return 2;
    }
    std::vector<Change> changes;
    bool refused = false;
    // Runs on after a bad argument, so that one call names the problems of them all.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string problem;
        if (auto change = ParsePair(arguments[i], problem)) {
            changes.push_back(std::move(*change));
            continue;
        }
        // Only the name is echoed: a mistyped key may carry a password.
        const std::string& pair = arguments[i];
        // "DATABASE.ODBX=abc" is reported as DATABASE.ODBX. Without a dot before the equals sign
        // there is no name to trust: "secret=x.y" given first is called "argument 1", and so is a
        // word with no equals sign at all. A dot that is not found compares greater than any
        // position.
        const auto equals = pair.find('=');
        const std::string what = equals == std::string::npos || pair.find('.') > equals
                                     ? "argument " + std::to_string(i + 1)
                                     : pair.substr(0, equals);
        std::fprintf(stderr, "zaqctl set: %s: %s\n", what.c_str(), problem.c_str());
        refused = true;
    }
    if (refused) {
        std::fprintf(stderr, "zaqctl set: nothing was written\n");
        return 1;
    }
    // The pairs apply in order, so a key given twice keeps its last value; a script that
    // meant both should hear of it.
    for (std::size_t i = 0; i < changes.size(); ++i) {
        // Each pair is compared with the later ones up to its first match, so a key given three
        // times is reported twice.
        for (std::size_t j = i + 1; j < changes.size(); ++j) {
            if (SameTarget(changes[i], changes[j])) {
                std::fprintf(stderr,
                             "zaqctl set: %s is given more than once: the last value counts\n",
                             changes[j].name.c_str());
                break;
            }
        }
    }
    // Only the file that is saved: a local zaqsettings.ini must not leak into ZAQ.ini.
    CSettingsStore store;
    Result<bool> read = store.ReadWindowsDirectoryFile();
    if (!read) {
        std::fprintf(stderr, "zaqctl set: %s\n", read.error().message.c_str());
        return 1;
    }
    // A missing file is an error and is not created, as SaveSettings also needs an existing one to
    // merge with.
    if (!*read) {
        std::fprintf(stderr, "zaqctl set: Файл настроек не найден:\n%s\n",
                     store.WindowsDirectoryFile().c_str());
        return 1;
    }
    Settings& settings = GlobalSettings();
    // Taken before any change is applied, since the counts themselves may be among the changes.
    const std::size_t curvesBefore = ListLength(settings.curveCount);
    const std::size_t mappingsBefore = ListLength(settings.mappingCount);
    // Keys of the record only; this settles both counts, on which the reading and the check below
    // depend.
    for (const Change& change : changes) {
        if (change.key) {
            Apply(change, settings);
        }
    }
    // Without this step the entries between the old and the new count would hold what the record
    // happened to have there, not what the file says.
    if (const ProfileFile* file = SettingsFileAsLoaded()) {
        ReadEntriesBehind(*file, "GODOGRAPH", settings.curves, curvesBefore, settings.curveCount,
                          &TravelTimeCurve::name, &TravelTimeCurve::directory);
        ReadEntriesBehind(*file, "DIRSMAP", settings.mappings, mappingsBefore,
                          settings.mappingCount, &DirectoryMapping::databaseDirectory,
                          &DirectoryMapping::localDirectory);
    }
    // Entries after the counts, so that a pair naming an entry a raised count brings wins.
    for (const Change& change : changes) {
        if (!change.key) {
            Apply(change, settings);
        }
    }
    // Only now are the counts final, so a pair may raise a count and another fill the new entry,
    // in either order on the command line.
    for (const Change& change : changes) {
        if (change.list == SettingsList::None) {
            continue;
        }
        const std::size_t count =
            change.list == SettingsList::Curves ? settings.curveCount : settings.mappingCount;
        // With a count of 3 the entries are 0 to 2, so index 3 is refused. The global Settings are
        // changed by then, but the file is not, because the return comes before the save.
        if (change.index >= count) {
            std::fprintf(stderr,
                         "zaqctl set: %s: beyond the list's %zu entries\n"
                         "zaqctl set: nothing was written\n",
                         change.name.c_str(), count);
            return 1;
        }
    }
    // A failed save has already shown its own error box, so only the status is left to give.
    return store.SaveSettings(store.WindowsDirectoryFile(), MergeScope::ChangesOnly) ? 0 : 1;
}

}  // namespace zaq::ctl
