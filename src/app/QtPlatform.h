#pragma once

#include "platform/Platform.h"

namespace zaq {

// The operator's side in the GUI: Qt message boxes, the folder browser, Qt's file dialogs
// and the result pane of the main window (see MainWindowReferences.h).
class QtPlatform : public Platform {
public:
    MessageAnswer ShowMessage(const MessageBoxRequest& request) override;
    void AppendReport(std::string_view text) override;
    std::optional<std::string> ChooseFolder(std::string_view title,
                                            std::string_view initialPath) override;
    std::optional<std::string> ChooseOpenFile(const FileDialogRequest& request) override;
    std::optional<std::string> ChooseSaveFile(const FileDialogRequest& request) override;
    // The "Источники данных ODBC" dialog; true when it was closed normally.
    bool OpenOdbcAdministrator() override;
};

}  // namespace zaq
