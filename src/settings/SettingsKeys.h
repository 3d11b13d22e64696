#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "settings/Settings.h"

namespace zaq {

class ProfileFile;

// How a value is read back from the file. ZAQ reads most numbers as text and converts
// them itself, and a few through the integer call; the two differ for leading blanks.
enum class ValueForm { Text, DecimalText, Integer };

using SettingsField =
    std::variant<FixedText<64> Settings::*, FixedText<256> Settings::*, FixedText<512> Settings::*,
                 std::int16_t Settings::*, std::uint16_t Settings::*>;

// One key of the settings file and the value it holds. The list keys (DIRi, NAMEi) are not
// rows of their own: they follow the count's section, see ListAfter.
struct SettingsKey {
    std::string_view section;
    std::string_view key;
    ValueForm form;
    SettingsField field;
    // The default text (also for numbers read as text); for ValueForm::Integer, "0".
    std::string_view fallback = "";
    bool secret = false;
};

enum class SettingsList { None, Curves, Mappings };

// Every key in the order ZAQ reads them.
std::span<const SettingsKey> SettingsKeys();
// The sections of those keys, each once.
std::span<const std::string_view> SettingsSections();
// The same keys in the order SaveSettings writes them.
std::span<const SettingsKey* const> SettingsKeysInSaveOrder();
// The list whose entries come right after this key, both when reading and saving.
SettingsList ListAfter(const SettingsKey& key);

// Finds a key by section and name, without regard to case; nullptr when there is none.
const SettingsKey* FindSettingsKey(std::string_view section, std::string_view key);

// Leading blanks, an optional sign, decimal digits up to the first other character; no
// digits give 0. Wraps like ZAQ's conversion; callers keep the low 16 bits.
std::uint32_t DecimalTextValue(std::string_view text);

// The value as SaveSettings writes it: cp1251 text as it stands, numbers in decimal.
std::string FormatValue(const Settings& settings, const SettingsKey& key);
// Stores cp1251 text (cut to the field) or a number (low 16 bits) into the field.
void StoreText(Settings& settings, const SettingsKey& key, std::string_view text);
void StoreNumber(Settings& settings, const SettingsKey& key, std::uint32_t number);
bool IsNumber(const SettingsKey& key);
bool IsSigned(const SettingsKey& key);

// Writes the whole record into file, in save order, turning deletion markers into deleted
// keys. Touches nothing the record does not cover.
void WriteSettingsFile(const Settings& settings, ProfileFile& file);

// Reads every key of a parsed settings file into settings, as ZAQ lays them out.
void ReadSettingsFile(const ProfileFile& file, Settings& settings);
// The merge of settings/SettingsMerge.h with loaded as the base and no record of the file as
// it was loaded: only the operator's changes are written, and every key the file lacks.
void MergeSettingsFile(const Settings& settings, const Settings& loaded, ProfileFile& file);

// List positions read from and written to the file: a count beyond the lists stops at their end.
std::size_t ListLength(std::uint16_t count);

}  // namespace zaq
