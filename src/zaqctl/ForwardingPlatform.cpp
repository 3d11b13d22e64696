/*
 * Puts a platform in front of the current one for as long as the object lives, passing on each
 * call that a derived class does not override.
 */
#include "zaqctl/ForwardingPlatform.h"

namespace zaq::ctl {

// The current platform is taken before this one is installed; the other way round m_previous would
// be this object and forwarding would never end.
ForwardingPlatform::ForwardingPlatform() : m_previous(&CurrentPlatform()) {
    InstallPlatform(this);
}

// Nested objects have to go in reverse order of creation, as locals do.
ForwardingPlatform::~ForwardingPlatform() {
    InstallPlatform(m_previous);
}

MessageAnswer ForwardingPlatform::ShowMessage(const MessageBoxRequest& request) {
    return m_previous->ShowMessage(request);
}

void ForwardingPlatform::AppendReport(std::string_view text) {
    m_previous->AppendReport(text);
}

std::optional<std::string> ForwardingPlatform::ChooseFolder(std::string_view title,
                                                            std::string_view initialPath) {
    return m_previous->ChooseFolder(title, initialPath);
}

std::optional<std::string> ForwardingPlatform::ChooseOpenFile(const FileDialogRequest& request) {
    return m_previous->ChooseOpenFile(request);
}

std::optional<std::string> ForwardingPlatform::ChooseSaveFile(const FileDialogRequest& request) {
    return m_previous->ChooseSaveFile(request);
}

bool ForwardingPlatform::OpenOdbcAdministrator() {
    return m_previous->OpenOdbcAdministrator();
}

}  // namespace zaq::ctl
