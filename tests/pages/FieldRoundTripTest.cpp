/*
 * Checks that cp1251 bytes in the settings file survive the settings pages unchanged, and that the
 * edits in kEdits refuse characters cp1251 lacks. A test writes kStored to zaq.ini, opens the
 * eight pages on it, then acts on an edit or button and compares the saved file or the global
 * Settings. Messages collect in platform.boxes, which has to be emptied before a step whose
 * messages are counted.
 */
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PageTest.h"
#include "pages/CCssDbPage.h"
#include "pages/CCssOutputPage.h"
#include "pages/CDbPage.h"
#include "pages/CDirectoriesPage.h"
#include "pages/CDirectoryMapPage.h"
#include "pages/COptionsPage.h"
#include "pages/CPhaseSetPage.h"
#include "pages/CTravelTimeCurvesPage.h"
#include "settings/ProfileFile.h"
#include "settings/Settings.h"

namespace zaq::test {
namespace {

// The literals are raw bytes, never converted. One is split after \x98 where a hex digit follows,
// because \x98a would be read as a single escape.
struct StoredValue {
    const char* section;
    const char* key;
    std::string bytes;  // cp1251 as the file holds them
};

// Values that a page shows in an edit, with the byte cp1251 leaves undefined (0x98) and with
// UTF-8 bytes that some program wrote into a path ("Иш" is D0 98 D1 88).
const std::vector<StoredValue> kStored = {
    {"DATABASE", "USER", "oper\x98"},
    {"DATABASE", "PASSWORD", "\xD0\x98\xD1\x88"},
    {"DATABASE", "USER_CSS", "css\x98"},
    {"DATABASE", "PASSWORD_CSS", "\x98"},
    {"ZAQ", "DIR", "/opt/zaq\x98"},
    {"DATA", "DIR", "/srv/\xD0\x98\xD1\x88\xD1\x8C"},
    {"TEB", "DIR", "/opt/\x98teb"},
    {"OUT", "DIR", "/srv/out/\xE6\xBC\xA2"},
    {"DIR", "CSSDATAPATH", "/srv/css\x98"},
    {"DIR", "IMSREBPATH", "/srv/reb\x98"},
    {"FKEXT", "MODULE", "fk\x98.exe"},
    {"FKEXT", "WFD", "/var/fk\x98"},
    {"GODOGRAPH", "DIR", "/srv/curves\x98"},
    {"GODOGRAPH", "NAME0",
     "\x98"
     "a"},
    {"GODOGRAPH", "DIR0",
     "/c/\x98"
     "a"},
    {"GODOGRAPH", "NAME1", "b"},
    {"GODOGRAPH", "DIR1", "/c/\xD0\x98"},
    {"CSS30DATAOUTPUT", "DIR", "/srv/out\x98"},
    {"DIRSMAP", "NAME0", "db\x98"},
    {"DIRSMAP", "DIR0", "/local/\xD0\x98"},
};

// The eight pages as the main window makes them, in tab order; the first loads the settings.
class FieldRoundTripTest : public PageTest {
protected:
    // Must run before openPages. It bypasses writeSettingsFile, whose conversion from UTF-8 has no
    // place for bytes such as a lone 0x98.
    void writeStoredValues() {
        // The counts fit the table: TOTAL#=2 for the GODOGRAPH pairs 0 and 1, #=1 for the one
        // DIRSMAP pair. A pair added to kStored calls for a new count here.
        std::string file =
            "[GODOGRAPH]\r\nTOTAL#=2\r\nN#=1\r\n[DIRSMAP]\r\n#=1\r\n"
            "[CSS30DATAOUTPUT]\r\nFORMAT=0\r\n[DATABASE]\r\nODBC=\r\nODBC_CSS=\r\n";
        // Each section once: a reader takes the first section of a name.
        for (const StoredValue& v : kStored) {
            const std::string header = "[" + std::string(v.section) + "]\r\n";
            const std::size_t at = file.find(header);
            const std::string line = std::string(v.key) + "=" + v.bytes + "\r\n";
            if (at == std::string::npos) {
                file += header + line;
            } else {
                // Right below the header, so PASSWORD lands above the USER written before it.
                // Appending at the end of the file would put the key into whichever section comes
                // last.
                file.insert(at + header.size(), line);
            }
        }
        windows.write("zaq.ini", file);
    }

    void openPages() {
        zaqPage = add(std::make_unique<CDbPage>());
        cssPage = add(std::make_unique<CCssDbPage>());
        directories = add(std::make_unique<CDirectoriesPage>());
        options = add(std::make_unique<COptionsPage>());
        curves = add(std::make_unique<CTravelTimeCurvesPage>());
        add(std::make_unique<CPhaseSetPage>());
        output = add(std::make_unique<CCssOutputPage>());
        add(std::make_unique<CDirectoryMapPage>());
        for (auto& page : pages) {
            page->initialise();
        }
        // Switching through the tabs; the options page fills itself again on each.
        for (auto& page : pages) {
            show(*page);
            page->hide();
        }
        // Drops what opening reported, so a test counts only the boxes of its own actions.
        platform.boxes.clear();
    }

    // Returns the page's own type, which the vector of base pointers loses. The pointer survives
    // growth of the vector, as only the unique_ptr moves.
    template <typename Page>
    Page* add(std::unique_ptr<Page> page) {
        Page* raw = page.get();
        pages.push_back(std::move(page));
        return raw;
    }

    std::vector<std::unique_ptr<CSettingsPage>> pages;
    CDbPage* zaqPage = nullptr;
    CDbPage* cssPage = nullptr;
    CDirectoriesPage* directories = nullptr;
    COptionsPage* options = nullptr;
    CTravelTimeCurvesPage* curves = nullptr;
    CCssOutputPage* output = nullptr;
};

// One page does the saving, but the loop compares the values of the other pages too, so a field
// altered merely by showing its page is caught here.
TEST_F(FieldRoundTripTest, OpeningEveryPageChangesNoByteAndASaveWritesThemBack) {
    writeStoredValues();
    openPages();
    // The ZAQ database page copies its edits into the settings before it saves.
    show(*zaqPage);
    QTest::mouseClick(zaqPage->findChild<QPushButton*>("save"), Qt::LeftButton);
    ASSERT_EQ(platform.boxes.size(), 1u);
    ASSERT_EQ(platform.boxes[0].text, "Настройки сохранены!");

    const auto saved = ProfileFile::Load(windows.file("zaq.ini"));
    // Load can fail or yield no file; the loop dereferences the result, so both are ruled out
    // first.
    ASSERT_TRUE(saved.ok() && saved.value());
    for (const StoredValue& v : kStored) {
        EXPECT_EQ(saved.value()->ReadText(v.section, v.key, "<missing>", 256), v.bytes)
            << v.section << "." << v.key;
    }
}

struct EditCase {
    const char* page;
    const char* edit;
    const char* caption;  // the label above the edit
    // Reads the Settings at each call, which lets the test compare the stored bytes before and
    // after an attempt.
    std::function<std::string()> field;
};

// GoogleTest finds this through the argument's namespace when it prints a parameter; otherwise
// reports would show the struct's raw bytes.
void PrintTo(const EditCase& c, std::ostream* os) {
    *os << c.page << "." << c.edit;
}

const Settings& S() {
    return GlobalSettings();
}

const EditCase kEdits[] = {
    {"db", "user", "Имя пользователя", [] { return S().user.str(); }},
    {"db", "password", "Пароль пользователя", [] { return S().password.str(); }},
    {"css", "user", "Имя пользователя", [] { return S().cssUser.str(); }},
    {"css", "password", "Пароль пользователя", [] { return S().cssPassword.str(); }},
    {"directories", "zaqDirectory", "ZAQ", [] { return S().zaqDirectory.str(); }},
    {"directories", "dataDirectory", "Каталог с данными", [] { return S().dataDirectory.str(); }},
    {"directories", "tebDirectory", "TEB", [] { return S().tebDirectory.str(); }},
    {"directories", "resultsDirectory", "Каталог для записи результатов обработки",
     [] { return S().resultsDirectory.str(); }},
    {"directories", "cssLoadDirectory", "Базовый каталог для загрузки данных в формате CSS 3.0",
     [] { return S().cssLoadDirectory.str(); }},
    {"directories", "imsRebLoadDirectory", "Базовый каталог для загрузки данных в формате IMS REB",
     [] { return S().imsRebLoadDirectory.str(); }},
    {"options", "fkProgram", "Имя программы", [] { return S().fkProgram.str(); }},
    {"options", "fkExchangeDirectory", "Каталог для обмена данными",
     [] { return S().fkExchangeDirectory.str(); }},
    {"curves", "curveDirectory", "Путь к каталогу", [] { return S().curves[1].directory.str(); }},
    {"curves", "defaultDirectory", "Путь к каталогу (по умолчанию)",
     [] { return S().defaultCurveDirectory.str(); }},
    {"output", "outputDirectory", "Каталог для сохранения данных в формате CSS 3.0",
     [] { return S().outputDirectory.str(); }},
};

class RefusedCharacter : public FieldRoundTripTest, public ::testing::WithParamInterface<EditCase> {
protected:
    QLineEdit* edit() {
        const EditCase& c = GetParam();
        const std::string page = c.page;
        // The output page has no row below because it is the fallback. A misspelt page name lands
        // here as well.
        QWidget* owner = output;
        const std::pair<const char*, QWidget*> owners[] = {
            {"db", zaqPage},      {"css", cssPage},   {"directories", directories},
            {"options", options}, {"curves", curves},
        };
        for (const auto& [name, widget] : owners) {
            if (page == name) {
                owner = widget;
            }
        }
        show(*owner);
        auto* widget = owner->findChild<QLineEdit*>(c.edit);
        // ASSERT_NE cannot be used in a function that returns a value, so the failure is only
        // recorded and the caller has to stop on null.
        EXPECT_NE(widget, nullptr);
        return widget;
    }
};

TEST_P(RefusedCharacter, IsNamedWithTheFieldAndTheEditKeepsItsText) {
    const EditCase& c = GetParam();
    writeStoredValues();
    openPages();
    QLineEdit* line = edit();
    ASSERT_NE(line, nullptr);
    // Taken from the echo mode, so a new password edit in kEdits gets the stricter checks by
    // itself.
    const bool secret = line->echoMode() != QLineEdit::Normal;
    line->setFocus();
    // Cursor at the end with nothing selected, so input is added and replaces nothing.
    line->end(false);

    struct Way {
        const char* name;
        std::function<void()> act;
        const char* shown;  // how the message names the character
    };
    // The pasted slash fits cp1251, so a paste accepted in part would show; the message must name
    // the first character that does not fit. The emoji is two UTF-16 units in a QString but must
    // be reported as one code point, U+1F600.
    const Way ways[] = {
        {"typed", [&] { type(line, QString::fromUtf8("ü")); }, "«ü» (U+00FC)"},
        {"pasted",
         [&] {
             QApplication::clipboard()->setText(QString::fromUtf8("/漢字"));
             line->paste();
         },
         "«漢» (U+6F22)"},
        {"set by the program", [&] { line->setText(line->text() + QString::fromUtf8("😀")); },
         "«😀» (U+1F600)"},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        platform.boxes.clear();
        const QString textBefore = line->text();
        const std::string fieldBefore = c.field();
        way.act();
        EXPECT_EQ(line->text(), textBefore);
        EXPECT_EQ(c.field(), fieldBefore);
        ASSERT_EQ(platform.boxes.size(), 1u);
        const MessageBoxRequest& box = platform.boxes[0];
        EXPECT_EQ(box.icon, MessageIcon::Warning);
        EXPECT_NE(box.text.find(std::string("«") + c.caption + "»"), std::string::npos) << box.text;
        // A password's characters are not shown.
        EXPECT_EQ(box.text.find(way.shown) != std::string::npos, !secret) << box.text;
        // A message could name the character in another form than way.shown, so a password's
        // message may hold no code point at all.
        if (secret) {
            EXPECT_EQ(box.text.find("U+"), std::string::npos) << box.text;
        }
    }
    // The edit goes on taking what cp1251 holds.
    platform.boxes.clear();
    const std::string before = c.field();
    // The attempts may have moved the cursor, and the check holds only for a letter added at the
    // end: oper\x98 must become oper\x98\xE6, 0xE6 being ж in cp1251.
    line->end(false);
    type(line, QString::fromUtf8("ж"));
    EXPECT_EQ(c.field(), before + "\xE6");
    EXPECT_TRUE(platform.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Edits, RefusedCharacter, ::testing::ValuesIn(kEdits));

}  // namespace
}  // namespace zaq::test
