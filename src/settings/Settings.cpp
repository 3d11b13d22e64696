#include "Settings.h"

#include <memory>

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

}  // namespace

Settings& GlobalSettings() {
    return *Instance();
}

Settings& SettingsAsLoaded() {
    return *LoadedInstance();
}

void RememberSettingsAsLoaded() {
    *LoadedInstance() = *Instance();
}

void ResetGlobalSettings() {
    *Instance() = Settings{};
    *LoadedInstance() = Settings{};
}

}  // namespace zaq
