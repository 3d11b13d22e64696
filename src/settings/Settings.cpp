#include "Settings.h"

#include <memory>

namespace zaq {
namespace {

// About 270 KB: kept off the stack and built once.
std::unique_ptr<Settings>& Instance() {
    static std::unique_ptr<Settings> instance = std::make_unique<Settings>();
    return instance;
}

}  // namespace

Settings& GlobalSettings() {
    return *Instance();
}

void ResetGlobalSettings() {
    *Instance() = Settings{};
}

}  // namespace zaq
