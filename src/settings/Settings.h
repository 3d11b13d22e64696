#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "settings/FixedText.h"

namespace zaq {

inline constexpr std::string_view kDeletionMarker = "KEY_FOR_DELETE";
inline constexpr std::size_t kListCapacity = 256;
// The origin of an entry the operator added: no entry of the list as loaded.
inline constexpr std::uint16_t kNoOrigin = 0xFFFF;

// For each list position, the position of the list as loaded (or last saved) whose entry it
// holds, or kNoOrigin.
using ListOrigins = std::array<std::uint16_t, kListCapacity>;

// Every position holds the entry that was loaded there.
constexpr ListOrigins LoadedPositions() {
    ListOrigins origins{};
    for (std::size_t i = 0; i < kListCapacity; ++i) {
        origins[i] = static_cast<std::uint16_t>(i);
    }
    return origins;
}

class ProfileFile;

struct TravelTimeCurve {
    FixedText<128> name;
    FixedText<256> directory;
};

struct DirectoryMapping {
    FixedText<128> databaseDirectory;
    FixedText<512> localDirectory;
};

// Every setting ZAQ shares with this editor, as ZAQ lays them out: cp1251 text fields of
// fixed size and 16-bit numbers. Pages edit the one instance in place; only loading and
// saving map it to the file.
struct Settings {
    FixedText<64> dataSource;
    FixedText<64> user;
    FixedText<64> password;
    FixedText<64> cssDataSource;
    FixedText<64> cssUser;
    FixedText<64> cssPassword;

    FixedText<256> zaqDirectory;
    FixedText<256> dataDirectory;
    FixedText<256> tebDirectory;
    FixedText<256> resultsDirectory;
    FixedText<256> cssLoadDirectory;
    FixedText<256> imsRebLoadDirectory;

    std::int16_t fileListSource = 0;
    std::int16_t saveToCssDatabase = 0;
    std::int16_t defaultAmplitude = 0;

    FixedText<512> fkProgram;
    FixedText<512> fkExchangeDirectory;

    std::uint16_t curveCount = 0;
    // 0-based index of the current curve; 65535 when none is selected.
    std::uint16_t currentCurve = 0;
    FixedText<256> defaultCurveDirectory;

    FixedText<512> teleseismicPhases;
    FixedText<512> localPhases;
    FixedText<512> regionalPhases;
    std::int16_t activePhaseSet = 0;

    std::int16_t outputFormat = 0;
    FixedText<256> outputDirectory;

    std::uint16_t mappingCount = 0;

    std::int16_t lastIdSource = 1;

    // Position k (1-based) lives at index k - 1. Positions beyond the count are empty or hold
    // the deletion marker in both fields.
    std::array<TravelTimeCurve, kListCapacity> curves{};
    std::array<DirectoryMapping, kListCapacity> mappings{};

    // Which loaded entry each position holds, so that a save applies an edit to the entry it
    // was made on wherever another program moved that entry meanwhile; kept by the list
    // editing of ListEditing.h, never stored in the file.
    ListOrigins curveOrigins = LoadedPositions();
    ListOrigins mappingOrigins = LoadedPositions();

    // Set by the "zaq" switch; never stored in the file.
    bool restrictedMode = false;
    // The command line named the ZAQ connection: the window keeps showing it after a save
    // that left the file's connection alone.
    bool connectionFromCommandLine = false;
};

// The process-wide record.
Settings& GlobalSettings();
// The record as loading or the last save left it: the base of the save's merge, so that what
// another program wrote to the file meanwhile survives.
Settings& SettingsAsLoaded();
// The record as it stands becomes the base; each of its positions holds its loaded entry.
void RememberSettingsAsLoaded();
// The Windows-directory file's keys as loading or the last save read them, to tell a key
// another program deleted from one the file never had; nullptr when no such file was read.
const ProfileFile* SettingsFileAsLoaded();
void RememberSettingsFileAsLoaded(const ProfileFile* file);
// Back to the values of a fresh process (tests); both records and the file.
void ResetGlobalSettings();

}  // namespace zaq
