#include <cstdio>
#include <string>

#include "platform/ConsolePlatform.h"
#include "platform/Platform.h"
#include "settings/CssDatabase.h"
#include "settings/Settings.h"
#include "store/CSettingsStore.h"
#include "zaqctl/DbCommands.h"

namespace {

// A script wants the connection report as output and only the error on stderr; every other
// box and chooser stays with the platform that was installed.
class ReportOnStdout : public zaq::Platform {
public:
    ReportOnStdout() : m_previous(&zaq::CurrentPlatform()) { zaq::InstallPlatform(this); }
    ~ReportOnStdout() override { zaq::InstallPlatform(m_previous); }
    ReportOnStdout(const ReportOnStdout&) = delete;
    ReportOnStdout& operator=(const ReportOnStdout&) = delete;

    zaq::MessageAnswer ShowMessage(const zaq::MessageBoxRequest& request) override {
        if (request.icon != zaq::MessageIcon::Information) {
            return m_previous->ShowMessage(request);
        }
        const std::string text = zaq::TerminalLine(request.caption + "\n", request.text);
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
        return zaq::MessageAnswer::Ok;
    }
    void AppendReport(std::string_view text) override { m_previous->AppendReport(text); }
    std::optional<std::string> ChooseFolder(std::string_view title,
                                            std::string_view initialPath) override {
        return m_previous->ChooseFolder(title, initialPath);
    }
    std::optional<std::string> ChooseOpenFile(const zaq::FileDialogRequest& request) override {
        return m_previous->ChooseOpenFile(request);
    }
    std::optional<std::string> ChooseSaveFile(const zaq::FileDialogRequest& request) override {
        return m_previous->ChooseSaveFile(request);
    }
    bool OpenOdbcAdministrator() override { return m_previous->OpenOdbcAdministrator(); }

private:
    zaq::Platform* m_previous;
};

}  // namespace

int RunConnectCommand(const std::vector<std::string>& args) {
    bool zaqDatabase = true;
    if (args.size() > 1 || (args.size() == 1 && args[0] != "zaq" && args[0] != "css")) {
        std::fprintf(stderr, "usage: zaqctl connect [zaq|css]\n");
        return 2;
    }
    if (args.size() == 1) {
        zaqDatabase = args[0] == "zaq";
    }
    zaq::CSettingsStore store;
    // As zaqsettings starts: the connection words, else the file's connection.
    store.ReadStartSettings();
    if (!zaqDatabase && !zaq::CssDatabaseConfigured(zaq::GlobalSettings())) {
        std::fprintf(stderr, "zaqctl connect: no CSS data source is set (DATABASE.ODBC_CSS)\n");
        return 1;
    }
    ReportOnStdout platform;
    return store.Connect(true, zaqDatabase) ? 0 : 1;
}
