#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/Platform.h"

namespace zaq::ctl {

// A platform installed over the current one for the life of a command: it hands everything to
// the one it replaced, and a command overrides only what it routes elsewhere.
class ForwardingPlatform : public Platform {
public:
    ForwardingPlatform();
    ~ForwardingPlatform() override;
    ForwardingPlatform(const ForwardingPlatform&) = delete;
    ForwardingPlatform& operator=(const ForwardingPlatform&) = delete;

    MessageAnswer ShowMessage(const MessageBoxRequest& request) override;
    void AppendReport(std::string_view text) override;
    std::optional<std::string> ChooseFolder(std::string_view title,
                                            std::string_view initialPath) override;
    std::optional<std::string> ChooseOpenFile(const FileDialogRequest& request) override;
    std::optional<std::string> ChooseSaveFile(const FileDialogRequest& request) override;
    bool OpenOdbcAdministrator() override;

protected:
    Platform& Previous() { return *m_previous; }

private:
    Platform* m_previous;
};

}  // namespace zaq::ctl
