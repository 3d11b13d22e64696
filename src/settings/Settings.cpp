/*
 * Keeps two process-wide settings records, the one being edited and the base it is compared with,
 * plus an optional copy of a parsed file. Remembering copies the edited record over the base, and
 * a reset clears all three.
 */
#include "Settings.h"

#include <memory>
#include <optional>

#include "settings/ProfileFile.h"

namespace zaq {
namespace {

// About 270 KB: kept off the stack and built once.
std::unique_ptr<Settings>& Instance() {
    static std::unique_ptr<Settings> instance = std::make_unique<Settings>();
    return instance;
}

std::unique_ptr<Settings>& LoadedInstance() {
    static std::unique_ptr<Settings> instance = std::make_unique<Settings>();
    return instance;
}

std::optional<ProfileFile>& LoadedFile() {
    static std::optional<ProfileFile> file;
    return file;
}

}  // namespace

Settings& GlobalSettings() {
    return *Instance();
}

Settings& SettingsAsLoaded() {
    return *LoadedInstance();
}

void RememberSettingsAsLoaded() {
    // Must come before the copy, so that both records hold the same positions: index 5 of either
    // list then stands for entry 5 of the new base.
    Instance()->curveOrigins = LoadedPositions();
    Instance()->mappingOrigins = LoadedPositions();
    *LoadedInstance() = *Instance();
}

const ProfileFile* SettingsFileAsLoaded() {
    return LoadedFile() ? &*LoadedFile() : nullptr;
}

void RememberSettingsFileAsLoaded(const ProfileFile* file) {
    if (file) {
        LoadedFile() = *file;
    } else {
        LoadedFile().reset();
    }
}

void ResetGlobalSettings() {
    *Instance() = Settings{};
    *LoadedInstance() = Settings{};
    LoadedFile().reset();
}

}  // namespace zaq
