#include <unistd.h>

#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../pages/PageTest.h"
#include "pages/CDirectoriesPage.h"
#include "store/CSettingsStore.h"
#include "support/ChildProcess.h"

namespace zaq::test {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string out;
};

// ZAQ runs under Wine in a Russian locale, so its ANSI code page is cp1251, the settings
// file's, and in its own folder on drive C:, where a Linux path names nothing.
Outcome Wine(const std::string& prefix, std::vector<std::string> arguments, TempDir& scratch,
             const std::string& directory = "/") {
    ChildOptions options;
    options.setEnv = {{"WINEPREFIX", prefix},
                      {"WINEDEBUG", "-all"},
                      {"WINEDLLOVERRIDES", "mscoree,mshtml="},
                      {"LC_ALL", "ru_RU.UTF-8"}};
    options.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY"};
    options.directory = directory;
    options.out = scratch.file("wine.out");
    Outcome run;
    run.status = WaitForChild(StartChild(std::move(arguments), options));
    run.out = scratch.read("wine.out");
    return run;
}

// A real prefix made by wineboot; this program finds its ZAQ.ini through WINEPREFIX, saves
// folders chosen on the directories page, and a Windows program reads them back.
class WineSave : public PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        prefix = fs::canonical(prefixDir.path()).string() + "/wine";
        ASSERT_EQ(Wine(prefix, {"wineboot", "-i"}, scratch).status, 0) << "wineboot failed";
        Wine(prefix, {"wineserver", "-w"}, scratch);
        ASSERT_TRUE(fs::is_symlink(prefix + "/dosdevices/c:"));
        fs::create_directories(prefix + "/drive_c/ZAQ/out");
        fs::create_directories(prefix + "/drive_c/Данные/2024");
        fs::create_directories(prefix + "/drive_c/windows");
        prefixDir.write("wine/drive_c/windows/ZAQ.ini", "[TEB]\r\nDIR=C:\\ZAQ\\missing\r\n");
        noWindir.emplace("WINDIR", nullptr);
        winePrefix.emplace("WINEPREFIX", prefix.c_str());
    }

    Outcome Read(const char* section, const char* key) {
        return Wine(prefix, {"wine", ZAQ_INI_READER, section, key}, scratch,
                    prefix + "/drive_c/ZAQ");
    }

    TempDir prefixDir;
    TempDir scratch;
    std::string prefix;
    std::optional<ScopedEnv> noWindir;
    std::optional<ScopedEnv> winePrefix;
};

TEST_F(WineSave, FoldersSavedFromTheChooserOpenForAWindowsProgram) {
    CSettingsStore().Load();
    CDirectoriesPage page;
    page.initialise();
    show(page);
    platform.folders.push_back(prefix + "/drive_c/ZAQ/out");
    QTest::mouseClick(page.findChild<QPushButton*>("resultsDirectoryBrowse"), Qt::LeftButton);
    platform.folders.push_back(prefix + "/drive_c/Данные/2024");
    QTest::mouseClick(page.findChild<QPushButton*>("dataDirectoryBrowse"), Qt::LeftButton);
    page.findChild<QPushButton*>("save")->click();

    const Outcome results = Read("OUT", "DIR");
    EXPECT_EQ(results.status, 0) << results.out;
    EXPECT_EQ(results.out, "C:\\ZAQ\\out\r\n");
    const Outcome data = Read("DATA", "DIR");
    EXPECT_EQ(data.status, 0) << data.out;
    EXPECT_EQ(data.out, "C:\\\xC4\xE0\xED\xED\xFB\xE5\\2024\r\n");
    // The reader tells a folder that is not there from one that is.
    const Outcome missing = Read("TEB", "DIR");
    EXPECT_EQ(missing.status, 1) << missing.out;
}

}  // namespace
}  // namespace zaq::test
