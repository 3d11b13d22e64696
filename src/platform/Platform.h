#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zaq {

enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No };
// Which window a box belongs to; the GUI maps these onto real windows.
enum class MessageOwner { None, MainWindow, ActiveWindow };

// Texts are UTF-8.
struct MessageBoxRequest {
    std::string text;
    std::string caption;
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
    MessageOwner owner = MessageOwner::None;
    // The statement a refused-statement box is about: a console names it on a line of its
    // own; a window shows the driver's message alone.
    std::string statement = {};
};

// Message texts break lines with CR LF as the Windows program's do; a terminal and a Qt box
// want LF alone.
std::string WithLfLineBreaks(std::string_view text);

struct FileDialogRequest {
    std::string title;
    // Each filter as "Description (*.ext)"; empty means no filter.
    std::vector<std::string> filters;
    // Added, after a dot, to a name typed without an extension.
    std::string defaultExtension;
    std::string initialPath;
    bool confirmOverwrite = false;
};

// Everything the core needs from the operator's side: message boxes, choosers, the result
// pane and the ODBC data-source dialog. The GUI, zaqctl and the tests each install their own.
class Platform {
public:
    virtual ~Platform() = default;

    virtual MessageAnswer ShowMessage(const MessageBoxRequest& request) = 0;

    // The structure check's report sink (the result pane in the GUI); UTF-8 text.
    virtual void AppendReport(std::string_view text) = 0;

    // Paths are UTF-8; nullopt when the operator cancels.
    virtual std::optional<std::string> ChooseFolder(std::string_view title,
                                                    std::string_view initialPath);
    virtual std::optional<std::string> ChooseOpenFile(const FileDialogRequest& request);
    virtual std::optional<std::string> ChooseSaveFile(const FileDialogRequest& request);

    // True when the data-source dialog was shown and closed normally.
    virtual bool OpenOdbcAdministrator();
};

// The installed platform; a console one until something else is installed.
Platform& CurrentPlatform();
// Installs a platform the caller keeps alive; nullptr goes back to the console platform.
void InstallPlatform(Platform* platform);

MessageAnswer ShowMessage(std::string text, std::string caption, MessageIcon icon,
                          MessageButtons buttons = MessageButtons::Ok,
                          MessageOwner owner = MessageOwner::None);

}  // namespace zaq
