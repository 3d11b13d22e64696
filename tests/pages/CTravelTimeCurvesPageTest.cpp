/*
 * Exercises the page that edits the list of travel-time curves: selecting, deleting, adding and
 * changing directories. The curves sit in a fixed array in the shared settings, with a count and a
 * current index beside it, where 65535 means that none is selected. A deletion closes the gap and
 * leaves a marker in the freed position, and the next save turns that marker into removed keys in
 * the file. Most tests fill the array, open the page, act through its widgets and compare array,
 * widgets and file. Message boxes, answers and folder choices go through the platform object,
 * whose queues are filled before the click that uses them.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "SettingsPageTest.h"
#include "pages/CTravelTimeCurvesPage.h"
#include "settings/Settings.h"

namespace zaq::test {
namespace {

// Text that stands in both name and directory of a deleted position until a save removes its keys.
// A real curve must therefore not carry it.
constexpr const char* kMarker = "KEY_FOR_DELETE";

class CTravelTimeCurvesPageTest : public SettingsPageTest {
protected:
    // Curves "A", "B", … with directories "/a", "/b", …
    void setCurves(int count, std::uint16_t current) {
        // Writes the first count positions and leaves later ones as they are, so a test that calls
        // this repeatedly has to reset the settings in between. The current index is stored
        // unchecked, which lets tests start from one that is out of range.
        Settings& settings = GlobalSettings();
        for (int i = 0; i < count; ++i) {
            const std::string letter(1, static_cast<char>('A' + i));
            settings.curves[static_cast<std::size_t>(i)].name = letter;
            settings.curves[static_cast<std::size_t>(i)].directory =
                "/" + std::string(1, static_cast<char>('a' + i));
        }
        settings.curveCount = static_cast<std::uint16_t>(count);
        settings.currentCurve = current;

        // As Load leaves it: a save writes what the page changes from here on.
        RememberSettingsAsLoaded();
    }
    // Can be called again on the same page; initialise() then has to refill the list and not
    // append to it.
    void open() {
        page.initialise();
        page.show();
    }
    QComboBox* curves() { return Child<QComboBox>(page, "curves"); }
    QLineEdit* curveDirectory() { return Child<QLineEdit>(page, "curveDirectory"); }
    QStringList items() {
        QStringList names;
        for (int i = 0; i < curves()->count(); ++i) {
            names << curves()->itemText(i);
        }
        return names;
    }
    // Walks the array up to the first empty name and not up to curveCount, so deleted positions
    // past the count stay visible as "*". Three curves with the middle one deleted read "A,C,*,",
    // with a comma after every entry.
    std::string names() {
        std::string joined;
        for (std::size_t i = 0; i < kListCapacity; ++i) {
            const std::string name = GlobalSettings().curves[i].name.str();
            if (name.empty()) {
                break;
            }
            joined += (name == kMarker ? "*" : name) + ",";
        }
        return joined;
    }
    // The answer is queued before the click because the question is asked during it.
    void remove(MessageAnswer answer = MessageAnswer::Yes) {
        platform.answers.push_back(answer);
        Click(Child<QWidget>(page, "remove"));
    }
    // Adds through the dialog as the operator would; true when OK left the dialog open.
    bool add(const QString& name, std::optional<QString> directory = std::nullopt) {
        // Set inside the script, right after OK: a refused entry leaves the dialog visible, an
        // accepted one hides it.
        bool stayedOpen = false;
        DialogScript script([&](QDialog& dialog) {
            Child<QLineEdit>(dialog, "name")->setText(name);
            // Without a value the directory offered by the dialog is kept, whereas an empty
            // QString replaces it with empty text.
            if (directory) {
                Child<QLineEdit>(dialog, "directory")->setText(*directory);
            }
            Click(Child<QWidget>(dialog, "ok"));
            stayedOpen = dialog.isVisible();
        });
        Click(Child<QWidget>(page, "add"));
        EXPECT_TRUE(script.ran());
        return stayedOpen;
    }
    void save() { Click(Child<QWidget>(page, "save")); }

    CTravelTimeCurvesPage page;
};

// The current index counts from 0 and names the curve to delete. The array is given as names()
// returns it, the combo box entries as joined by commas.
struct Deletion {
    int count;
    std::uint16_t current;
    const char* namesAfter;  // list positions, "*" for the marker
    const char* itemsAfter;
};

class CurveDeleted : public CTravelTimeCurvesPageTest,
                     public ::testing::WithParamInterface<Deletion> {};

// Deleting B from A, B, C moves C to position 1, marks position 2 and lowers the count to 2. The
// current curve becomes 0 whichever one was deleted.
TEST_P(CurveDeleted, DeletionMovesUpMarksTheLastPositionAndTheSaveRemovesItsKeys) {
    const Deletion& d = GetParam();
    // The file starts with the same three curves, so the save has real keys to remove. NAME9 lies
    // beyond the total and belongs to no listed curve.
    writeIni(
        "[OTHER]\r\nKEEP=1\r\n[GODOGRAPH]\r\nTOTAL#=3\r\nNAME0=A\r\nDIR0=/a\r\nNAME1=B\r\n"
        "DIR1=/b\r\nNAME2=C\r\nDIR2=/c\r\nNAME9=stray\r\n");
    setCurves(d.count, d.current);
    open();
    remove();

    const Settings& settings = GlobalSettings();
    EXPECT_EQ(names(), d.namesAfter);
    EXPECT_EQ(settings.curveCount, d.count - 1);
    EXPECT_EQ(settings.curves[static_cast<std::size_t>(d.count - 1)].directory, kMarker);
    EXPECT_EQ(settings.currentCurve, 0);
    EXPECT_EQ(items().join(","), d.itemsAfter);
    // With the only curve gone the combo box has no selection, although the stored current index
    // is 0, as it is after the other deletions.
    EXPECT_EQ(curves()->currentIndex(), d.count > 1 ? 0 : -1);
    // Derives the directory from the first remaining letter: "B,C" starts with 'B', which gives
    // "/b". An empty list gives empty text.
    const std::string first =
        d.count > 1 ? "/" + std::string(1, static_cast<char>(d.itemsAfter[0] - 'A' + 'a')) : "";
    EXPECT_EQ(curveDirectory()->text().toStdString(), first);
    // The first box asks for confirmation and the second reports the deletion, so their order
    // matters here.
    ASSERT_GE(platform.boxes.size(), 2u);
    EXPECT_EQ(platform.boxes[0].text, "Вы действительно хотите\r\nудалить годограф?");
    EXPECT_EQ(platform.boxes[0].caption, "Удаление годографа");
    EXPECT_EQ(platform.boxes[0].icon, MessageIcon::Information);
    EXPECT_EQ(platform.boxes[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(platform.boxes[1].text, "Годограф удален");
    EXPECT_EQ(platform.boxes[1].caption, "Удаление годографа");

    save();
    EXPECT_EQ(value("GODOGRAPH", "TOTAL#"), std::to_string(d.count - 1));
    EXPECT_EQ(value("GODOGRAPH", "N#"), "0");
    const std::string remaining = d.itemsAfter;
    // Letters sit at even offsets in the comma-joined text: for "A,C", i = 1 reads offset 2, 'C'.
    // This shows that the file was renumbered and not merely shortened.
    for (int i = 0; i < d.count - 1; ++i) {
        EXPECT_EQ(value("GODOGRAPH", "NAME" + std::to_string(i)),
                  std::string(1, remaining[static_cast<std::size_t>(2 * i)]));
    }
    // The freed position equals the new count, so going from three curves to two must remove NAME2
    // and DIR2. NAME9 was never marked and stays.
    const std::string gone = std::to_string(d.count - 1);
    EXPECT_EQ(value("GODOGRAPH", "NAME" + gone), std::nullopt);
    EXPECT_EQ(value("GODOGRAPH", "DIR" + gone), std::nullopt);
    EXPECT_EQ(value("GODOGRAPH", "NAME9"), "stray");
    EXPECT_EQ(value("OTHER", "KEEP"), "1");
}

// Covers the middle, last, first and only curve. The last one needs no move, just the marker.
INSTANTIATE_TEST_SUITE_P(Cases, CurveDeleted,
                         ::testing::Values(Deletion{3, 1, "A,C,*,", "A,C"},
                                           Deletion{3, 2, "A,B,*,", "A,B"},
                                           Deletion{3, 0, "B,C,*,", "B,C"},
                                           Deletion{1, 0, "*,", ""}));

TEST_F(CTravelTimeCurvesPageTest, AdditionAfterTwoDeletionsTakesTheFirstMarkedPosition) {
    writeIni("[GODOGRAPH]\r\nTOTAL#=5\r\nNAME4=E\r\nDIR4=/e\r\nNAME3=D\r\nDIR3=/d\r\n");
    setCurves(5, 4);
    open();
    remove();  // E
    // The first deletion put the selection back on position 0, so D has to be selected before it
    // can be deleted.
    curves()->setCurrentIndex(3);
    remove();  // D
    EXPECT_EQ(names(), "A,B,C,*,*,");
    EXPECT_EQ(GlobalSettings().curveCount, 3);

    // Changed after the page was opened, so the add dialog must take its offer from the settings
    // at the time it opens.
    GlobalSettings().defaultCurveDirectory = "/default";
    // F overwrites the marker at position 3, directly after the live curves. Position 4 keeps its
    // marker, so the save writes NAME3 anew and still removes NAME4.
    add("F");
    EXPECT_EQ(names(), "A,B,C,F,*,");
    EXPECT_EQ(GlobalSettings().curves[3].directory, "/default");
    EXPECT_EQ(GlobalSettings().curveCount, 4);

    save();
    EXPECT_EQ(value("GODOGRAPH", "TOTAL#"), "4");
    EXPECT_EQ(value("GODOGRAPH", "NAME3"), "F");
    EXPECT_EQ(value("GODOGRAPH", "DIR3"), "/default");
    EXPECT_EQ(value("GODOGRAPH", "NAME4"), std::nullopt);
    EXPECT_EQ(value("GODOGRAPH", "DIR4"), std::nullopt);
}

TEST_F(CTravelTimeCurvesPageTest, AnsweringNoOrHavingNothingSelectedChangesNothing) {
    struct Case {
        int count;
        std::uint16_t current;
        bool asked;
    };
    // The first case is asked and declined. In the other two nothing is selected: index 5 lies
    // past three curves, and the last list is empty.
    for (const Case c : {Case{3, 1, true}, Case{3, 5, false}, Case{0, 65535, false}}) {
        // All cases share one page and one settings object, so names and boxes from the previous
        // pass are cleared first.
        ResetGlobalSettings();
        platform.boxes.clear();
        setCurves(c.count, c.current);
        open();
        remove(MessageAnswer::No);
        EXPECT_EQ(GlobalSettings().curveCount, c.count);
        EXPECT_EQ(items().size(), c.count);
        ASSERT_EQ(platform.boxes.size(), 1u);
        if (c.asked) {
            EXPECT_EQ(platform.boxes[0].buttons, MessageButtons::YesNo);
            EXPECT_EQ(GlobalSettings().currentCurve, c.current);
        } else {
            // Nothing to delete: the operator is told so, not asked.
            EXPECT_EQ(platform.boxes[0].icon, MessageIcon::Information);
            EXPECT_EQ(platform.boxes[0].buttons, MessageButtons::Ok);
            EXPECT_EQ(platform.boxes[0].caption, "Удаление годографа");
            // Opening the page has already replaced the unusable index 5 by 65535.
            EXPECT_EQ(GlobalSettings().currentCurve, 65535);
        }
        // An answer queued for a case that asks no question could otherwise be taken by a later
        // one.
        platform.answers.clear();
    }
}

// The stored index is what the settings hold before opening, and the current one is what they must
// hold afterwards. The two differ when the stored index has no curve.
struct Start {
    int count;
    std::uint16_t stored;
    int selected;
    std::uint16_t current;
    const char* directory;
};

class CurvesOpened : public CTravelTimeCurvesPageTest,
                     public ::testing::WithParamInterface<Start> {};

TEST_P(CurvesOpened, StoredCurrentCurveIsSelectedOrNoneWithTheDirectoryEditOff) {
    const Start& s = GetParam();
    setCurves(s.count, s.stored);
    GlobalSettings().defaultCurveDirectory = "/curves";
    open();
    EXPECT_EQ(curves()->count(), s.count);
    EXPECT_EQ(curves()->currentIndex(), s.selected);
    EXPECT_EQ(GlobalSettings().currentCurve, s.current);
    EXPECT_EQ(curveDirectory()->text(), s.directory);
    // The directory edit and its browse button act on the selected curve, so without a selection
    // both must be disabled.
    EXPECT_EQ(curveDirectory()->isEnabled(), s.selected >= 0);
    EXPECT_EQ(Child<QWidget>(page, "curveDirectoryBrowse")->isEnabled(), s.selected >= 0);
    EXPECT_EQ(Child<QLineEdit>(page, "defaultDirectory")->text(), "/curves");
}

// Index 3 with three curves is the boundary case: the last valid index is 2, so it falls back to
// 65535 just as 5 does.
INSTANTIATE_TEST_SUITE_P(Cases, CurvesOpened,
                         ::testing::Values(Start{3, 1, 1, 1, "/b"}, Start{3, 0, 0, 0, "/a"},
                                           Start{3, 5, -1, 65535, ""}, Start{3, 3, -1, 65535, ""},
                                           Start{0, 0, -1, 65535, ""}));

// Edits reach the settings as they are made, before any save. Changing the selection reloads the
// edit, and that reload must not write the new curve's directory into the old one.
TEST_F(CTravelTimeCurvesPageTest, DirectoryEditFollowsTheSelectedCurveOnly) {
    setCurves(3, 0);
    open();
    curveDirectory()->clear();
    QTest::keyClicks(curveDirectory(), "/new");
    EXPECT_EQ(GlobalSettings().curves[0].directory, "/new");
    EXPECT_EQ(GlobalSettings().curves[1].directory, "/b");

    curves()->setCurrentIndex(2);
    EXPECT_EQ(GlobalSettings().currentCurve, 2);
    EXPECT_EQ(curveDirectory()->text(), "/c");
    EXPECT_EQ(GlobalSettings().curves[0].directory, "/new");

    // The chooser has to start in the directory of the curve now selected, "/c", and its result
    // goes to that curve.
    platform.folders.push_back("/chosen");
    Click(Child<QWidget>(page, "curveDirectoryBrowse"));
    EXPECT_EQ(platform.folderInitialPaths.back(), "/c");
    EXPECT_EQ(GlobalSettings().curves[2].directory, "/chosen");

    // The curve's directory field keeps 255 characters of a longer edit.
    curveDirectory()->setText(QString(300, 'x'));
    EXPECT_EQ(GlobalSettings().curves[2].directory.size(), 255u);

    save();
    EXPECT_EQ(value("GODOGRAPH", "N#"), "2");
    EXPECT_EQ(value("GODOGRAPH", "DIR0"), "/new");
    EXPECT_EQ(value("GODOGRAPH", "DIR2"), std::string(255, 'x'));
}

TEST_F(CTravelTimeCurvesPageTest, AddingAppendsWithoutSelectingAndOffersTheDefaultDirectory) {
    open();
    ASSERT_EQ(GlobalSettings().currentCurve, 65535);
    auto* defaultDirectory = Child<QLineEdit>(page, "defaultDirectory");
    // Typing in the page's default directory must be enough for the dialog to offer it, without
    // saving first.
    QTest::keyClicks(defaultDirectory, "/typed");

    QString offered;
    DialogScript script([&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Добавление годографа");
        EXPECT_TRUE(Child<QLineEdit>(dialog, "name")->text().isEmpty());
        offered = Child<QLineEdit>(dialog, "directory")->text();
        Child<QLineEdit>(dialog, "name")->setText("iasp91");
        Click(Child<QWidget>(dialog, "ok"));
    });
    Click(Child<QWidget>(page, "add"));
    ASSERT_TRUE(script.ran());
    EXPECT_EQ(offered, "/typed");
    EXPECT_EQ(items(), QStringList{"iasp91"});
    // Adding to an empty list leaves the new curve unselected, so the current index stays 65535
    // and the directory edit stays off.
    EXPECT_EQ(curves()->currentIndex(), -1);
    EXPECT_EQ(GlobalSettings().currentCurve, 65535);
    EXPECT_FALSE(curveDirectory()->isEnabled());
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].text, "Годограф добавлен");
    EXPECT_EQ(platform.boxes[0].caption, "Добавление годографа");
    EXPECT_EQ(platform.boxes[0].icon, MessageIcon::Information);

    // An empty name and path are accepted; the current curve stays.
    curves()->setCurrentIndex(0);
    // QString() is a given but empty directory, so it clears the offered "/typed" for this second
    // curve.
    add("", QString());
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(items(), (QStringList{"iasp91", ""}));
    EXPECT_EQ(curves()->currentIndex(), 0);
    save();
    EXPECT_EQ(value("GODOGRAPH", "TOTAL#"), "2");
    // An empty name is still written as a key with an empty value, which differs from the nullopt
    // of a missing key.
    EXPECT_EQ(value("GODOGRAPH", "NAME1"), "");
    EXPECT_EQ(value("GODOGRAPH", "DIR0"), "/typed");
}

TEST_F(CTravelTimeCurvesPageTest, CancelledDialogAndChooserAddNothing) {
    setCurves(2, 0);
    open();
    DialogScript script([&](QDialog& dialog) {
        Child<QLineEdit>(dialog, "name")->setText("X");
        // No folder is queued yet, so this chooser returns nothing and the edit must stay as it
        // was. The second click gets "/picked".
        Click(Child<QWidget>(dialog, "directoryBrowse"));
        EXPECT_EQ(Child<QLineEdit>(dialog, "directory")->text(), "");
        platform.folders.push_back("/picked");
        Click(Child<QWidget>(dialog, "directoryBrowse"));
        EXPECT_EQ(Child<QLineEdit>(dialog, "directory")->text(), "/picked");
        Click(Child<QWidget>(dialog, "cancel"));
    });
    Click(Child<QWidget>(page, "add"));
    ASSERT_TRUE(script.ran());
    EXPECT_EQ(GlobalSettings().curveCount, 2);
    EXPECT_EQ(names(), "A,B,");
    EXPECT_EQ(items().size(), 2);
    EXPECT_TRUE(platform.boxes.empty());
}

// Limits are 127 characters for a name and 255 for a directory. The first two cases exceed one
// limit by a single character, and the third sits exactly on both.
TEST_F(CTravelTimeCurvesPageTest, OverlongNameOrPathIsRefusedInTheDialogSayingWhatFits) {
    struct Case {
        QString name;
        QString directory;
        bool accepted;
        const char* fits;
    };
    const Case cases[] = {
        {QString(128, 'n'), "/d", false, "127"},
        {QString(127, 'n'), QString(256, 'p'), false, "255"},
        // Cyrillic letters count one each, as in the file.
        {QString(127, QChar(0x0416)), QString(255, QChar(0x0436)), true, nullptr},
    };
    open();
    for (const Case& c : cases) {
        platform.boxes.clear();
        const bool stayedOpen = add(c.name, c.directory);
        EXPECT_EQ(stayedOpen, !c.accepted);
        if (c.fits) {
            ASSERT_FALSE(platform.boxes.empty());
            EXPECT_EQ(platform.boxes[0].icon, MessageIcon::Warning);
            EXPECT_NE(platform.boxes[0].text.find(c.fits), std::string::npos)
                << platform.boxes[0].text;
            EXPECT_EQ(GlobalSettings().curveCount, 0);
        }
    }
    // Only the third case was added, and it landed at position 0, so the refusals used up no
    // position. Its sizes count characters: 127 Cyrillic letters would be 254 bytes in UTF-8.
    EXPECT_EQ(GlobalSettings().curveCount, 1);
    EXPECT_EQ(GlobalSettings().curves[0].name.size(), 127u);
    EXPECT_EQ(GlobalSettings().curves[0].directory.size(), 255u);
}

// A curve stored with such text would look deleted once the file is read back, so the check must
// apply to the value as the reader will see it, not as typed.
TEST_F(CTravelTimeCurvesPageTest, TextThatReadsBackAsTheDeletionMarkerIsRefusedInTheDialog) {
    struct Case {
        QString name;
        QString directory;
        const char* refused;  // the field named, nullptr: accepted
    };
    const Case cases[] = {
        {"KEY_FOR_DELETE", "/d", "Символическое имя годографа"},
        {"n", "KEY_FOR_DELETE", "Путь к каталогу"},
        // The reader drops blanks and tabs around a value and one pair of quotes.
        {" KEY_FOR_DELETE\t", "/d", "Символическое имя годографа"},
        {"\"KEY_FOR_DELETE\"", "/d", "Символическое имя годографа"},
        {"n", "'KEY_FOR_DELETE'", "Путь к каталогу"},
        {"KEY_FOR_DELETE2", "/KEY_FOR_DELETE", nullptr},
        {"key_for_delete", "\"KEY_FOR_DELETE'", nullptr},
    };
    open();
    // Counts accepted entries, so a refusal that still added a curve would fail at once.
    std::uint16_t count = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString() + " | " + c.directory.toStdString());
        platform.boxes.clear();
        const bool stayedOpen = add(c.name, c.directory);
        EXPECT_EQ(stayedOpen, c.refused != nullptr);
        if (c.refused) {
            ExpectRefusedWithWarning(platform, c.refused);
            ASSERT_EQ(platform.boxes.size(), 1u);
            EXPECT_NE(platform.boxes[0].text.find("KEY_FOR_DELETE"), std::string::npos);
        } else {
            ++count;
        }
        EXPECT_EQ(GlobalSettings().curveCount, count);
    }
    save();
    // The two accepted entries take positions 0 and 1, and the unmatched quotes must come back
    // from the file unchanged.
    EXPECT_EQ(value("GODOGRAPH", "NAME0"), "KEY_FOR_DELETE2");
    EXPECT_EQ(value("GODOGRAPH", "DIR1"), "\"KEY_FOR_DELETE'");
}

TEST_F(CTravelTimeCurvesPageTest, CharactersCp1251LacksNeverReachACurve) {
    setCurves(2, 1);
    open();
    // In the add dialog: typed, set by the folder chooser, and the edits keep their text.
    DialogScript script([&](QDialog& dialog) {
        auto* name = Child<QLineEdit>(dialog, "name");
        name->setText("iasp");
        name->setFocus();
        // The character travels as the event's text, so it passes through the edit's typing path
        // and not through setText().
        QTest::sendKeyEvent(QTest::Click, name, Qt::Key_unknown, QString::fromUtf8("ü"),
                            Qt::NoModifier);
        EXPECT_EQ(name->text(), "iasp");
        platform.folders.push_back("/mnt/漢");
        Click(Child<QWidget>(dialog, "directoryBrowse"));
        EXPECT_EQ(Child<QLineEdit>(dialog, "directory")->text(), "");
        Click(Child<QWidget>(dialog, "ok"));
    });
    Click(Child<QWidget>(page, "add"));
    ASSERT_TRUE(script.ran());
    EXPECT_EQ(GlobalSettings().curves[2].name, "iasp");
    // One box for the typed character, one for the chosen folder and one reporting the addition.
    // The refused input left "iasp" and an empty directory, which OK then accepted.
    ASSERT_EQ(platform.boxes.size(), 3u);
    EXPECT_NE(platform.boxes[0].text.find("«ü» (U+00FC)"), std::string::npos);
    EXPECT_NE(platform.boxes[0].text.find("«Символическое имя годографа»"), std::string::npos);
    EXPECT_EQ(platform.boxes[1].caption, "Выбор каталога");
    EXPECT_NE(platform.boxes[1].text.find("«漢» (U+6F22)"), std::string::npos);
    EXPECT_NE(platform.boxes[1].text.find("«Путь к каталогу»"), std::string::npos);
    EXPECT_EQ(platform.boxes[2].text, "Годограф добавлен");

    // On the page, the current curve's directory refuses them and the deletion marker.
    platform.boxes.clear();
    // Both texts are refused in turn, and each time the edit has to return to "/b", the value held
    // by the settings.
    curveDirectory()->setText("/b/漢");
    curveDirectory()->setText("KEY_FOR_DELETE");
    EXPECT_EQ(curveDirectory()->text(), "/b");
    EXPECT_EQ(GlobalSettings().curves[1].directory, "/b");
    ASSERT_EQ(platform.boxes.size(), 2u);
    EXPECT_NE(platform.boxes[0].text.find("«Путь к каталогу»"), std::string::npos);
    EXPECT_NE(platform.boxes[1].text.find("KEY_FOR_DELETE"), std::string::npos);
    save();
    EXPECT_EQ(value("GODOGRAPH", "DIR1"), "/b");
}

TEST_F(CTravelTimeCurvesPageTest, A257thCurveIsRefusedBeforeTheDialogOpens) {
    setCurves(0, 0);
    // Fills every position with names c0, c1 and so on; the one-letter names of setCurves() would
    // not stretch that far.
    for (std::size_t i = 0; i < kListCapacity; ++i) {
        GlobalSettings().curves[i].name = "c" + std::to_string(i);
    }
    GlobalSettings().curveCount = 256;
    open();
    // Should a dialog open after all, this accepts it so that the click cannot block the test.
    DialogScript script([](QDialog& dialog) { dialog.accept(); });
    Click(Child<QWidget>(page, "add"));
    // Gives the event loop time to deliver a late dialog before the script is checked for not
    // having run.
    QTest::qWait(50);
    EXPECT_FALSE(script.ran());
    EXPECT_EQ(GlobalSettings().curveCount, 256);
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_NE(platform.boxes[0].text.find("256"), std::string::npos);
    EXPECT_EQ(platform.boxes[0].icon, MessageIcon::Warning);
}

}  // namespace
}  // namespace zaq::test
