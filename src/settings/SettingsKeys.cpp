/*
 * Maps the settings record to the lines of a profile file through one table, whose rows tie a
 * section and key to a member of Settings. Reading walks the table as it stands, writing walks it
 * with two rows exchanged, and std::visit picks text or number handling from the member's type.
 * Behind the row that ListAfter ties to a list, both directions handle that list's numbered NAME
 * and DIR keys; reading needs the count stored by then. ListAfter recognises rows by address, so
 * it must be given the table's own rows, not copies.
 */
#include "settings/SettingsKeys.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "platform/AsciiCase.h"
#include "platform/Decimal.h"
#include "settings/ProfileFile.h"

namespace zaq {
namespace {

using F = ValueForm;

// Row order matters: reading GODOGRAPH DIR also reads the curves, so TOTAL# must stand before it
// or the loop would run with the old count. The key name alone does not identify a row, since DIR
// occurs under several sections.
const std::array kKeys = {
    SettingsKey{"DATABASE", "ODBC", F::Text, &Settings::dataSource},
    SettingsKey{"DATABASE", "USER", F::Text, &Settings::user},
    SettingsKey{"DATABASE", "PASSWORD", F::Text, &Settings::password, "", true},
    SettingsKey{"DATABASE", "ODBC_CSS", F::Text, &Settings::cssDataSource},
    SettingsKey{"DATABASE", "USER_CSS", F::Text, &Settings::cssUser},
    SettingsKey{"DATABASE", "PASSWORD_CSS", F::Text, &Settings::cssPassword, "", true},
    SettingsKey{"ZAQ", "DIR", F::Text, &Settings::zaqDirectory},
    SettingsKey{"DATA", "DIR", F::Text, &Settings::dataDirectory},
    SettingsKey{"TEB", "DIR", F::Text, &Settings::tebDirectory},
    SettingsKey{"OUT", "DIR", F::Text, &Settings::resultsDirectory},
    SettingsKey{"DIR", "CSSDATAPATH", F::Text, &Settings::cssLoadDirectory},
    SettingsKey{"DIR", "IMSREBPATH", F::Text, &Settings::imsRebLoadDirectory},
    SettingsKey{"DATABASE", "LOCALLASTID", F::DecimalText, &Settings::lastIdSource, "1"},
    SettingsKey{"DATABASE", "WFD", F::DecimalText, &Settings::fileListSource, "0"},
    SettingsKey{"DATABASE", "SAVETOCSSDB", F::DecimalText, &Settings::saveToCssDatabase, ""},
    SettingsKey{"AMPLITUDE", "DEFAULT", F::Integer, &Settings::defaultAmplitude, "0"},
    SettingsKey{"FKEXT", "MODULE", F::Text, &Settings::fkProgram},
    SettingsKey{"FKEXT", "WFD", F::Text, &Settings::fkExchangeDirectory},
    SettingsKey{"GODOGRAPH", "TOTAL#", F::DecimalText, &Settings::curveCount, "0"},
    SettingsKey{"GODOGRAPH", "N#", F::DecimalText, &Settings::currentCurve, "0"},
    SettingsKey{"GODOGRAPH", "DIR", F::Text, &Settings::defaultCurveDirectory},
    SettingsKey{"PRESELECTED PHASES", "Teleseismic", F::Text, &Settings::teleseismicPhases},
    SettingsKey{"PRESELECTED PHASES", "Local", F::Text, &Settings::localPhases},
    SettingsKey{"PRESELECTED PHASES", "Regional", F::Text, &Settings::regionalPhases},
    SettingsKey{"PRESELECTED PHASES", "ACTIVE", F::Integer, &Settings::activePhaseSet, "0"},
    SettingsKey{"CSS30DATAOUTPUT", "FORMAT", F::Integer, &Settings::outputFormat, "0"},
    SettingsKey{"CSS30DATAOUTPUT", "DIR", F::Text, &Settings::outputDirectory},
    SettingsKey{"DIRSMAP", "#", F::Integer, &Settings::mappingCount, "0"},
};

// For pairs known to be in the table: the match is exact in case and the result is dereferenced
// unchecked, so a missing pair would be undefined behaviour. Returning a reference to the row
// itself lets callers compare addresses.
const SettingsKey& Key(std::string_view section, std::string_view key) {
    return *std::find_if(kKeys.begin(), kKeys.end(), [&](const SettingsKey& k) {
        return k.section == section && k.key == key;
    });
}

// ZAQ writes Regional before Local, unlike the order it reads them in.
std::array<const SettingsKey*, kKeys.size()> MakeSaveOrder() {
    std::array<const SettingsKey*, kKeys.size()> order{};
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
        order[i] = &kKeys[i];
    }
    auto local = std::find(order.begin(), order.end(), &Key("PRESELECTED PHASES", "Local"));
    auto regional = std::find(order.begin(), order.end(), &Key("PRESELECTED PHASES", "Regional"));
    // Only these two pointers change places, so the phases are written as Teleseismic, Regional,
    // Local and then ACTIVE, while kKeys keeps the read order.
    std::iter_swap(local, regional);
    return order;
}

bool IsMarker(std::string_view field) {
    return field == kDeletionMarker;
}

// Walks positions 1 to the count, then on over the marked positions behind it, so that the
// keys of deleted entries leave the file.
template <typename Entry, typename Name, typename Dir>
void WriteList(ProfileFile& file, std::string_view section,
               const std::array<Entry, kListCapacity>& list, std::uint16_t count, Name name,
               Dir dir) {
    const std::size_t length = ListLength(count);
    for (std::size_t i = 0; i < kListCapacity; ++i) {
        const Entry& entry = list[i];
        std::string_view nameText = (entry.*name).view();
        std::string_view dirText = (entry.*dir).view();
        // Behind the count, both fields must hold the marker for the walk to go on. With a count
        // of 3, markers at indexes 3 and 4 and an empty entry at 5, it writes NAME0 to DIR2,
        // deletes NAME3, DIR3, NAME4 and DIR4, and stops at 5.
        if (i >= length && !(IsMarker(nameText) && IsMarker(dirText))) {
            break;
        }
        const std::string index = std::to_string(i);
        auto put = [&](const std::string& key, std::string_view text) {
            if (IsMarker(text)) {
                // Each field is judged alone, so inside the count an entry with one marked field
                // loses that key and keeps the other. Deleting a key the file lacks changes
                // nothing, so saving the same markers again does no harm.
                file.DeleteKey(section, key);
            } else {
                file.WriteText(section, key, text);
            }
        };
        put("NAME" + index, nameText);
        put("DIR" + index, dirText);
    }
}

// ZAQ's profile calls read 255 characters; a field that holds more (a 400-character F-K
// path, say) must read back all it saved.
template <std::size_t N>
constexpr std::size_t ReadBuffer(const FixedText<N>&) {
    // A FixedText<64> gives 256 and a FixedText<512> gives 512, which lets 511 bytes through.
    return std::max<std::size_t>(256, N);
}

template <std::size_t N>
void ReadText(const ProfileFile& file, std::string_view section, const std::string& key,
              FixedText<N>& field) {
    field = file.ReadText(section, key, "", ReadBuffer(field));
}

std::size_t ReadBufferOf(const Settings& settings, const SettingsKey& key) {
    return std::visit(
        [&](auto member) -> std::size_t {
            const auto& value = settings.*member;
            if constexpr (std::is_integral_v<std::decay_t<decltype(value)>>) {
                return 256;
            } else {
                return ReadBuffer(value);
            }
        },
        key.field);
}

}  // namespace

std::span<const SettingsKey> SettingsKeys() {
    return kKeys;
}

std::span<const std::string_view> SettingsSections() {
    // Built on the first call and kept for the life of the process, because the returned span
    // points into this vector. Names stand in order of first appearance.
    static const auto sections = [] {
        std::vector<std::string_view> names;
        for (const SettingsKey& key : kKeys) {
            if (std::find(names.begin(), names.end(), key.section) == names.end()) {
                names.push_back(key.section);
            }
        }
        return names;
    }();
    return sections;
}

std::span<const SettingsKey* const> SettingsKeysInSaveOrder() {
    static const auto order = MakeSaveOrder();
    return order;
}

SettingsList ListAfter(const SettingsKey& key) {
    // Compares addresses, so a copy of the row would give None. The curves hang on DIR and not on
    // the count row TOTAL#, which puts their keys behind the default directory in the file order.
    if (&key == &Key("GODOGRAPH", "DIR")) {
        return SettingsList::Curves;
    }
    if (&key == &Key("DIRSMAP", "#")) {
        return SettingsList::Mappings;
    }
    return SettingsList::None;
}

const SettingsKey* FindSettingsKey(std::string_view section, std::string_view key) {
    for (const SettingsKey& k : kKeys) {
        if (EqualsIgnoringAsciiCase(k.section, section) && EqualsIgnoringAsciiCase(k.key, key)) {
            return &k;
        }
    }
    return nullptr;
}

std::uint32_t DecimalTextValue(std::string_view text) {
    const std::size_t start = text.find_first_not_of(" \t");
    // Text of blanks only, or none, gives 0 here; without the test, substr would throw on npos. A
    // missing SAVETOCSSDB, whose fallback is empty, therefore reads as 0.
    return start == std::string_view::npos ? 0u : LeadingDecimalValue(text.substr(start));
}

std::size_t ListLength(std::uint16_t count) {
    // A count of 300 gives 256, and the result always fits back into 16 bits.
    return std::min<std::size_t>(count, kListCapacity);
}

bool IsNumber(const SettingsKey& key) {
    return std::holds_alternative<std::int16_t Settings::*>(key.field) ||
           std::holds_alternative<std::uint16_t Settings::*>(key.field);
}

bool IsSigned(const SettingsKey& key) {
    return std::holds_alternative<std::int16_t Settings::*>(key.field);
}

std::string FormatValue(const Settings& settings, const SettingsKey& key) {
    return std::visit(
        [&](auto member) -> std::string {
            const auto& value = settings.*member;
            if constexpr (std::is_integral_v<std::decay_t<decltype(value)>>) {
                // Both 16-bit types fit in an int, so an unsigned 65535 is written as 65535 and a
                // signed -1 as -1.
                return std::to_string(static_cast<int>(value));
            } else {
                return value.str();
            }
        },
        key.field);
}

void StoreText(Settings& settings, const SettingsKey& key, std::string_view text) {
    std::visit(
        [&](auto member) {
            auto& value = settings.*member;
            // A row with a number member is left unchanged, without any error; StoreNumber does
            // the same for text members.
            if constexpr (!std::is_integral_v<std::decay_t<decltype(value)>>) {
                value = text;
            }
        },
        key.field);
}

void StoreNumber(Settings& settings, const SettingsKey& key, std::uint32_t number) {
    std::visit(
        [&](auto member) {
            auto& value = settings.*member;
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_integral_v<T>) {
                // Cutting to 16 unsigned bits first gives both types the same bits: 65535 becomes
                // -1 in a signed field and stays 65535 in an unsigned one, while 65536 becomes 0
                // in either.
                value = static_cast<T>(static_cast<std::uint16_t>(number));
            }
        },
        key.field);
}

void ReadSettingsFile(const ProfileFile& file, Settings& settings) {
    for (const SettingsKey& key : kKeys) {
        switch (key.form) {
            case ValueForm::Text:
                StoreText(
                    settings, key,
                    file.ReadText(key.section, key.key, key.fallback, ReadBufferOf(settings, key)));
                break;
            case ValueForm::DecimalText:
                // The fallback is converted like a value from the file, but it stands in only for
                // a missing key: without LOCALLASTID the result is 1, with an empty one it is 0.
                StoreNumber(
                    settings, key,
                    DecimalTextValue(file.ReadText(key.section, key.key, key.fallback, 256)));
                break;
            case ValueForm::Integer:
                // ReadInteger takes its fallback as a number, so the table's text is converted
                // before the call.
                StoreNumber(settings, key,
                            file.ReadInteger(key.section, key.key, DecimalTextValue(key.fallback)));
                break;
        }
        // A count beyond the lists' room is kept at their end, so no page walks past them.
        switch (ListAfter(key)) {
            case SettingsList::None:
                break;
            case SettingsList::Curves:
                settings.curveCount = static_cast<std::uint16_t>(ListLength(settings.curveCount));
                // Positions from the count on are not touched, so they keep whatever the record
                // held before the read.
                for (std::size_t i = 0; i < settings.curveCount; ++i) {
                    const std::string index = std::to_string(i);
                    ReadText(file, key.section, "DIR" + index, settings.curves[i].directory);
                    ReadText(file, key.section, "NAME" + index, settings.curves[i].name);
                }
                break;
            case SettingsList::Mappings:
                settings.mappingCount =
                    static_cast<std::uint16_t>(ListLength(settings.mappingCount));
                for (std::size_t i = 0; i < settings.mappingCount; ++i) {
                    const std::string index = std::to_string(i);
                    // In this list DIR holds the local directory and NAME the database one, the
                    // same pairing that WriteSettingsFile uses.
                    ReadText(file, key.section, "DIR" + index, settings.mappings[i].localDirectory);
                    ReadText(file, key.section, "NAME" + index,
                             settings.mappings[i].databaseDirectory);
                }
                break;
        }
    }
}

void WriteSettingsFile(const Settings& settings, ProfileFile& file) {
    for (const SettingsKey* key : SettingsKeysInSaveOrder()) {
        // Every row is written, even when its value equals the fallback, so keys the file lacked
        // are added.
        file.WriteText(key->section, key->key, FormatValue(settings, *key));
        switch (ListAfter(*key)) {
            case SettingsList::None:
                break;
            case SettingsList::Curves:
                WriteList(file, key->section, settings.curves, settings.curveCount,
                          &TravelTimeCurve::name, &TravelTimeCurve::directory);
                break;
            case SettingsList::Mappings:
                // The NAME member comes first and the DIR member second. Both have deduced types,
                // so swapping them would still compile and would exchange the two directories in
                // the file.
                WriteList(file, key->section, settings.mappings, settings.mappingCount,
                          &DirectoryMapping::databaseDirectory, &DirectoryMapping::localDirectory);
                break;
        }
    }
}

}  // namespace zaq
