/*
 * Checks the page of six directory edits, the folder button beside each of them and the save
 * button. A change in an edit goes straight into its cp1251 field of GlobalSettings, cut to 255
 * bytes, while the settings file changes only on save. openPage loads the settings first and then
 * builds the page, and the folder chooser's answers are queued in platform.folders before a click.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PageTest.h"
#include "pages/CDirectoriesPage.h"
#include "platform/Encoding.h"
#include "platform/FileNames.h"
#include "settings/Settings.h"
#include "store/CSettingsStore.h"

namespace zaq::test {
namespace {

// The order is relied on below: the arrays of fields and loaded paths run parallel to it, the
// first two entries are those locked in restricted mode, and it is the tab order. The name of a
// folder button is the edit's name with "Browse" added.
constexpr const char* kEdits[] = {"zaqDirectory",     "dataDirectory",    "tebDirectory",
                                  "resultsDirectory", "cssLoadDirectory", "imsRebLoadDirectory"};

constexpr const char* kSettingsFile =
    "[DATABASE]\nODBC=\n[ZAQ]\nDIR=/opt/zaq\n[DATA]\nDIR=/srv/данные\n[TEB]\nDIR=/opt/teb\n"
    "[OUT]\nDIR=/srv/out\n[DIR]\nCSSDATAPATH=/srv/css\nIMSREBPATH=/srv/reb\n";

class DirectoriesPageTest : public PageTest {
protected:
    // Settings as the ZAQ database page leaves them, then this page.
    void openPage() {
        // The page shows what GlobalSettings already holds, so the file has to be loaded before
        // the page is initialised.
        CSettingsStore().Load();
        // Loading can leave a connection report; dropping it lets the tests count only the boxes
        // of this page.
        platform.boxes.clear();
        page = std::make_unique<CDirectoriesPage>();
        page->initialise();
        show(*page);
    }

    // Returns null after reporting the missing name, as a function with a return value cannot use
    // the fatal ASSERT macros.
    QLineEdit* edit(const char* name) const {
        auto* widget = page->findChild<QLineEdit*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QPushButton* button(const std::string& name) const {
        auto* widget = page->findChild<QPushButton*>(QString::fromStdString(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    void click(const std::string& name) const { QTest::mouseClick(button(name), Qt::LeftButton); }

    static std::string field(const FixedText<256>& text) { return Cp1251ToUtf8(text.view()); }

    std::unique_ptr<CDirectoriesPage> page;
};

TEST_F(DirectoriesPageTest, EditsShowTheLoadedDirectoriesAndStoreEveryChange) {
    writeSettingsFile(kSettingsFile);
    openPage();
    const Settings& s = GlobalSettings();
    // Pointers to the live fields, in the order of kEdits, so each check reads the value as it is
    // after the keystrokes.
    const FixedText<256>* fields[] = {&s.zaqDirectory,     &s.dataDirectory,
                                      &s.tebDirectory,     &s.resultsDirectory,
                                      &s.cssLoadDirectory, &s.imsRebLoadDirectory};
    const char* loaded[] = {"/opt/zaq", "/srv/данные", "/opt/teb",
                            "/srv/out", "/srv/css",    "/srv/reb"};
    for (std::size_t i = 0; i < std::size(kEdits); ++i) {
        SCOPED_TRACE(kEdits[i]);
        EXPECT_EQ(edit(kEdits[i])->text().toStdString(), loaded[i]);
        // The loaded path shows its start; the operator goes to its end to add to it.
        QTest::keyClick(edit(kEdits[i]), Qt::Key_End);
        // The Cyrillic letter makes the text pass through cp1251 and back: "/opt/zaq" must become
        // "/opt/zaq/ж" in the record.
        type(edit(kEdits[i]), "/ж");
        EXPECT_EQ(field(*fields[i]), std::string(loaded[i]) + "/ж");
        // No text is refused, the empty one included.
        edit(kEdits[i])->clear();
        EXPECT_EQ(field(*fields[i]), "");
    }
}

TEST_F(DirectoriesPageTest, LongPathIsCutInSettingsWhileTheEditKeepsIt) {
    writeSettingsFile(kSettingsFile);
    openPage();
    // 300 characters in total. The edit takes them without a limit of its own, and the field keeps
    // the first 255.
    const std::string typed = "/" + std::string(299, 'x');
    QLineEdit* results = edit("resultsDirectory");
    results->clear();
    type(results, QString::fromStdString(typed));
    EXPECT_EQ(results->text().toStdString(), typed);
    EXPECT_EQ(field(GlobalSettings().resultsDirectory), typed.substr(0, 255));
}

// One run of the folder button. An empty chosen means that the operator cancelled; a refused path
// leaves both the edit and the setting at the text from before.
struct FolderCase {
    const char* name;
    std::string before;
    std::optional<std::string> chosen;
    std::string initialPath;  // what the chooser is given
    std::string after;        // the edit and the setting
    bool refused;             // with a message
};

void PrintTo(const FolderCase& c, std::ostream* os) {
    *os << c.name;
}

// The slash and 254 letters make 255 bytes, the longest path that is accepted; the refused case in
// the table is one byte longer.
const std::string kPath255 = "/" + std::string(254, 'p');
// The std::string constructor repeats a single char, but a Cyrillic letter is two bytes in UTF-8,
// so whole pieces are appended instead.
std::string Repeat(std::string_view piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}
// 255 characters and 255 cp1251 bytes, though 509 bytes of UTF-8.
const std::string kCyrillic255 = "/" + Repeat("ю", 254);

// Stands below the two path constants because globals of one file are initialised from top to
// bottom and the cases copy them. Byte 0x98 has no character assigned in cp1251, yet a path with
// U+0098 is to be taken, unlike the Japanese one. In the last case the edit keeps its 300
// characters while the chooser gets 255.
const FolderCase kFolderCases[] = {
    {"CancelKeepsTheText", "/srv/css", std::nullopt, "/srv/css", "/srv/css", false},
    {"ConfirmSetsThePath", "/srv/css", "/mnt/new css", "/srv/css", "/mnt/new css", false},
    {"EmptyEditOpensWithoutPreset", "", "/mnt/new", "", "/mnt/new", false},
    {"PathOf255BytesIsTaken", "/a", kPath255, "/a", kPath255, false},
    {"CyrillicPathCountsCp1251Bytes", "/a", kCyrillic255, "/a", kCyrillic255, false},
    {"OverlongPathIsRefused", "/a", "/" + std::string(255, 'p'), "/a", "/a", true},
    {"PathWithoutCp1251FormIsRefused", "/a", "/mnt/日本", "/a", "/a", true},
    {"PathWithU0098IsTaken", "/a", "/mnt/\xC2\x98", "/a", "/mnt/\xC2\x98", false},
    {"LongTextGivesTheChooserItsFirst255", "/" + std::string(299, 'q'), std::nullopt,
     "/" + std::string(254, 'q'), "/" + std::string(299, 'q'), false},
};

class FolderButtonTest : public DirectoriesPageTest,
                         public ::testing::WithParamInterface<FolderCase> {};

TEST_P(FolderButtonTest, RunsTheChooserForItsEdit) {
    const FolderCase& c = GetParam();
    writeSettingsFile(kSettingsFile);
    openPage();
    const std::string fileBefore = settingsFile();
    edit("cssLoadDirectory")->setText(QString::fromStdString(c.before));
    // The answer is queued before the click, since the chooser asks for it while the click is
    // handled.
    platform.folders.push_back(c.chosen);
    click("cssLoadDirectoryBrowse");

    // One title means that the chooser ran once: a refused path does not open it again.
    ASSERT_EQ(platform.folderTitles, std::vector<std::string>{"Выбор каталога"});
    EXPECT_EQ(platform.folderInitialPaths[0], c.initialPath);
    EXPECT_EQ(edit("cssLoadDirectory")->text().toStdString(), c.after);
    // The cut is made on the cp1251 form, before converting back, because the limit counts those
    // bytes. It matters for the text of 300 characters; the other expected paths fit whole.
    EXPECT_EQ(field(GlobalSettings().cssLoadDirectory),
              Cp1251ToUtf8(Utf8ToCp1251(c.after).substr(0, 255)));
    ASSERT_EQ(platform.boxes.size(), c.refused ? 1u : 0u);
    if (c.refused) {
        EXPECT_EQ(platform.boxes[0].caption, "Выбор каталога");
        EXPECT_EQ(platform.boxes[0].icon, MessageIcon::Warning);
        // The message has to name the edit by its label, so the operator can tell which of the six
        // paths was refused.
        EXPECT_NE(
            platform.boxes[0].text.find("«Базовый каталог для загрузки данных в формате CSS 3.0»"),
            std::string::npos)
            << platform.boxes[0].text;
    }
    // Only "Сохранить" writes the file.
    EXPECT_EQ(settingsFile(), fileBefore);
}

INSTANTIATE_TEST_SUITE_P(Cases, FolderButtonTest, ::testing::ValuesIn(kFolderCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(DirectoriesPageTest, EveryFolderButtonServesTheEditBesideIt) {
    writeSettingsFile(kSettingsFile);
    openPage();
    for (const char* name : kEdits) {
        // The chosen path ends in the edit's own name, so a button wired to another edit would
        // show up at once.
        platform.folders.push_back(std::string("/chosen/") + name);
        click(std::string(name) + "Browse");
        EXPECT_EQ(edit(name)->text().toStdString(), std::string("/chosen/") + name);
    }
}

TEST_F(DirectoriesPageTest, SaveWritesTheWholeRecordIntoTheSettingsFile) {
    // Another program's name for the same file: no second file appears beside it.
    writeSettingsFile(kSettingsFile, "ZAQ.INI");
    openPage();
    // Changed behind the page's back: it reaches the file only if save writes the whole record and
    // not just the directories.
    GlobalSettings().user = "from another page";
    edit("tebDirectory")->setText("/opt/новый teb");
    click("save");
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].text, "Настройки сохранены!");
    EXPECT_EQ(platform.boxes[0].caption, "Сохранение настроек...");
    // On a file system that tells case apart, saving under the fixed lower-case name would create
    // a second file here.
    EXPECT_FALSE(FileExists(windows.file("zaq.ini")));
    const std::string saved = settingsFile("ZAQ.INI");
    EXPECT_NE(saved.find("[TEB]\r\nDIR=/opt/новый teb\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("USER=from another page\r\n"), std::string::npos) << saved;
}

TEST_F(DirectoriesPageTest, RestrictedModeLocksTheZaqAndDataDirectoriesOnly) {
    writeSettingsFile(kSettingsFile);
    // Set before openPage so that the page is initialised in restricted mode.
    GlobalSettings().restrictedMode = true;
    openPage();
    for (std::size_t i = 0; i < std::size(kEdits); ++i) {
        // The first two entries of kEdits are the ZAQ and data directories; the folder button is
        // locked together with its edit.
        const bool locked = i < 2;
        EXPECT_EQ(edit(kEdits[i])->isEnabled(), !locked) << kEdits[i];
        EXPECT_EQ(button(std::string(kEdits[i]) + "Browse")->isEnabled(), !locked) << kEdits[i];
    }
    EXPECT_TRUE(button("save")->isEnabled());

    QLineEdit* results = edit("resultsDirectory");
    results->selectAll();
    type(results, "/srv/new out");
    click("save");
    // Save stays open here, so the changed results path is written while the two locked
    // directories keep the values from the file.
    EXPECT_EQ(fileValue("OUT", "DIR"), "/srv/new out");
    EXPECT_EQ(fileValue("ZAQ", "DIR"), "/opt/zaq");
    EXPECT_EQ(fileValue("DATA", "DIR"), "/srv/данные");
}

TEST_F(DirectoriesPageTest, TabOrderPairsEachEditWithItsButtonThenSave) {
    openPage();
    std::vector<std::string> expected;
    for (const char* name : kEdits) {
        expected.push_back(name);
        expected.push_back(std::string(name) + "Browse");
    }
    expected.push_back("save");
    expected.push_back(kEdits[0]);
    // Six edits, six folder buttons and save are 13 controls; 13 steps give 14 names and end on
    // the first edit again.
    EXPECT_EQ(tabOrder(edit(kEdits[0]), 13), expected);
}

}  // namespace
}  // namespace zaq::test
