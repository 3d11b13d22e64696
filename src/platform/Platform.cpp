/*
 * Holds one process-wide pointer to the installed platform and sends message boxes through it, or
 * to a console platform while it is null. The base class answers the choosers and the data-source
 * dialog as if cancelled or not shown, so a platform without them need not override them.
 */
#include "Platform.h"

#include "ConsolePlatform.h"

namespace zaq {
namespace {

Platform*& Installed() {
    static Platform* platform = nullptr;
    return platform;
}

}  // namespace

std::string WithLfLineBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Drops a CR only directly before an LF; a lone CR, also one at the very end, stays.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

std::optional<std::string> Platform::ChooseFolder(std::string_view, std::string_view) {
    return std::nullopt;
}

std::optional<std::string> Platform::ChooseOpenFile(const FileDialogRequest&) {
    return std::nullopt;
}

std::optional<std::string> Platform::ChooseSaveFile(const FileDialogRequest&) {
    return std::nullopt;
}

bool Platform::OpenOdbcAdministrator() {
    return false;
}

Platform& CurrentPlatform() {
    static ConsolePlatform console;
    return Installed() ? *Installed() : console;
}

void InstallPlatform(Platform* platform) {
    Installed() = platform;
}

MessageAnswer ShowMessage(std::string text, std::string caption, MessageIcon icon,
                          MessageButtons buttons, MessageOwner owner) {
    return CurrentPlatform().ShowMessage(
        MessageBoxRequest{std::move(text), std::move(caption), icon, buttons, owner});
}

}  // namespace zaq
