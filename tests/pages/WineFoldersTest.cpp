/*
 * Checks how the directories page turns folders chosen on Linux into the Windows paths it stores,
 * using a made-up Wine prefix. SetUp builds the drive links and a settings file, loads it and
 * opens the page. A test queues the chooser's answer in platform.folders, clicks a browse button
 * and compares the edit, the stored bytes or the saved file.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "PageTest.h"
#include "pages/CDirectoriesPage.h"
#include "platform/Encoding.h"
#include "settings/Settings.h"
#include "store/CSettingsStore.h"

namespace zaq::test {
namespace {

namespace fs = std::filesystem;

// The settings directory inside a Wine prefix laid out as wineboot leaves it (drive links
// only, no Wine needed): c: is drive_c, z: the root unless a case takes it away.
class WineFoldersTest : public PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        // Resolves links in the temporary path itself, so that the expected folder names can be
        // compared as plain strings with resolved ones.
        prefix = fs::canonical(prefixDir.path()).string();
        for (const char* folder :
             {"drive_c/windows", "drive_c/ZAQ/out", "drive_c/Данные", "dosdevices"}) {
            fs::create_directories(prefix + "/" + folder);
        }
        // The relative target is resolved from dosdevices, the folder that holds the link.
        fs::create_symlink("../drive_c", prefix + "/dosdevices/c:");
        fs::create_symlink("/", prefix + "/dosdevices/z:");
        windir.emplace("WINDIR", (prefix + "/drive_c/windows").c_str());
        // The stored values are chosen for the tests: C:\zaq\OUT differs from the folder ZAQ/out
        // only in case, and Q: has no link.
        prefixDir.write("drive_c/windows/ZAQ.ini",
                        Utf8ToCp1251("[ZAQ]\r\nDIR=C:\\zaq\\OUT\r\n[OUT]\r\nDIR=Q:\\nowhere\r\n"));
        CSettingsStore().Load();
        platform.boxes.clear();
        page = std::make_unique<CDirectoriesPage>();
        page->initialise();
        show(*page);
    }

    QLineEdit* edit(const char* name) const { return page->findChild<QLineEdit*>(name); }
    void browse(const char* name) const {
        QTest::mouseClick(page->findChild<QPushButton*>(QString(name) + "Browse"), Qt::LeftButton);
    }
    std::string savedFile() const { return prefixDir.read("drive_c/windows/ZAQ.ini"); }

    TempDir prefixDir;
    std::string prefix;
    std::optional<ScopedEnv> windir;
    std::unique_ptr<CDirectoriesPage> page;
};

TEST_F(WineFoldersTest, AChosenFolderIsStoredAsTheWindowsPathZaqOpens) {
    // A stored Windows path opens the chooser at its Linux folder, whatever its case.
    platform.folders.push_back(prefix + "/drive_c/ZAQ/out");
    browse("zaqDirectory");
    EXPECT_EQ(platform.folderInitialPaths.at(0), prefix + "/drive_c/ZAQ/out");
    EXPECT_EQ(edit("zaqDirectory")->text().toStdString(), "C:\\ZAQ\\out");

    // A path no drive maps opens at no selection; a Cyrillic folder is stored in cp1251.
    platform.folders.push_back(prefix + "/drive_c/Данные");
    browse("resultsDirectory");
    EXPECT_EQ(platform.folderInitialPaths.at(1), "");
    EXPECT_EQ(GlobalSettings().resultsDirectory, "C:\\\xC4\xE0\xED\xED\xFB\xE5");

    platform.folders.push_back("/usr/share");
    browse("tebDirectory");
    EXPECT_EQ(edit("tebDirectory")->text().toStdString(), "Z:\\usr\\share");
    EXPECT_TRUE(platform.boxes.empty());

    page->findChild<QPushButton*>("save")->click();
    const std::string file = savedFile();
    // Each text joins header and key, so the value has to stand first in its section. TEB was not
    // in the starting file and must be added by the save.
    for (const char* line :
         {"[ZAQ]\r\nDIR=C:\\ZAQ\\out\r\n", "[OUT]\r\nDIR=C:\\\xC4\xE0\xED\xED\xFB\xE5\r\n",
          "[TEB]\r\nDIR=Z:\\usr\\share\r\n"}) {
        EXPECT_NE(file.find(line), std::string::npos) << line << "\n" << file;
    }
}

TEST_F(WineFoldersTest, AFolderOutsideEveryDriveIsRefused) {
    // Removed with the page already open, so the refusal depends on the links as they are when the
    // folder is chosen. Without z: only drive_c is mapped.
    fs::remove(prefix + "/dosdevices/z:");
    const QString before = edit("tebDirectory")->text();
    platform.folders.push_back("/usr/share");
    browse("tebDirectory");
    EXPECT_EQ(edit("tebDirectory")->text(), before);
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].caption, "Выбор каталога");
    EXPECT_NE(platform.boxes[0].text.find("вне дисков Wine"), std::string::npos);
    EXPECT_NE(platform.boxes[0].text.find("/usr/share"), std::string::npos);
}

}  // namespace
}  // namespace zaq::test
