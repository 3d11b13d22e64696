/*
 * Drives the directory mapping page through its widgets and compares three views of one list: the
 * table rows, the entries in the global Settings and the keys a save leaves in the ini file. A
 * test usually fills Settings, opens the page, and then selects, adds, changes or removes rows as
 * an operator would. Settings have to be filled before the page is initialised, or the table would
 * not show them. A DialogScript is set up before the click that opens its dialog, because the
 * dialog runs its course during that click. Message boxes go to the platform object, which
 * supplies queued answers and records each box for the checks.
 */
#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyle>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include "SettingsPageTest.h"
#include "pages/CDirectoryMapPage.h"
#include "platform/ProcessInfo.h"
#include "settings/Settings.h"

namespace zaq::test {
namespace {

// A deleted mapping leaves this text in both fields of the position it frees. The position stays
// in the array until it is reused, so the save can still tell which keys to drop.
constexpr const char* kMarker = "KEY_FOR_DELETE";

// Widgets are looked up by object name, so renaming one in the page or in its dialog breaks these
// helpers.
class CDirectoryMapPageTest : public SettingsPageTest {
protected:
    // Mappings "A" → "/a", "B" → "/b", …
    void setMappings(int count) {
        // Entries from count upwards are not cleared. Going from two mappings to none therefore
        // needs ResetGlobalSettings first, or A and B would still be in the array. The names stay
        // within the capital letters up to a count of 26.
        Settings& settings = GlobalSettings();
        for (int i = 0; i < count; ++i) {
            const char letter = static_cast<char>('A' + i);
            settings.mappings[static_cast<std::size_t>(i)].databaseDirectory =
                std::string(1, letter);
            // The same letter in lower case: for i = 1 the name is 'B', 'B' - 'A' + 'a' is 'b',
            // and the directory becomes "/b".
            settings.mappings[static_cast<std::size_t>(i)].localDirectory =
                "/" + std::string(1, static_cast<char>(letter - 'A' + 'a'));
        }
        settings.mappingCount = static_cast<std::uint16_t>(count);

        // As Load leaves it: a save writes what the page changes from here on.
        RememberSettingsAsLoaded();
    }
    // The page is initialised while still hidden, in the same order as in the main window, so rows
    // and column widths are in place when it appears.
    void open() {
        page.initialise();
        page.show();
    }
    // Fills the add dialog (or, with change, the change dialog of the selected row, whose
    // name stays) and presses OK; true when that left the dialog open.
    bool submit(bool change, const QString& name, const QString& local) {
        // Written by the script while the click further down is still being handled, so the value
        // is ready when that click returns.
        bool stayedOpen = false;
        DialogScript script([&](QDialog& dialog) {
            // In the change dialog the name edit is disabled, so the name argument is ignored
            // there and callers pass an empty one.
            if (!change) {
                Child<QLineEdit>(dialog, "databaseDirectory")->setText(name);
            }
            Child<QLineEdit>(dialog, "localDirectory")->setText(local);
            Click(Child<QWidget>(dialog, "ok"));
            // An accepted dialog is already hidden at this point, a refused one is still visible.
            // This has to be read inside the script, while the dialog exists.
            stayedOpen = dialog.isVisible();
        });
        Click(Child<QWidget>(page, change ? "change" : "add"));
        EXPECT_TRUE(script.ran());
        return stayedOpen;
    }
    QTableWidget* list() { return Child<QTableWidget>(page, "mappings"); }
    // Rows as "name=dir" joined by ",".
    std::string rows() {
        // Every row ends with a comma, the last one included, so two mappings give "A=/a,B=/b,"
        // and an empty list gives "". Both cells of a row must hold an item, since item() returns
        // nullptr for a cell without one.
        std::string joined;
        for (int r = 0; r < list()->rowCount(); ++r) {
            joined += list()->item(r, 0)->text().toStdString() + "=" +
                      list()->item(r, 1)->text().toStdString() + ",";
        }
        return joined;
    }
    // Walks the array itself and ignores mappingCount, so it also sees marked positions behind the
    // last mapping. It stops at the first entry with both fields empty. Deleting B from A, B, C
    // gives "A,C,*," although the count is then 2.
    std::string positions() {
        std::string joined;
        for (const DirectoryMapping& mapping : GlobalSettings().mappings) {
            if (mapping.databaseDirectory.empty() && mapping.localDirectory.empty()) {
                break;
            }
            const bool marked = mapping.databaseDirectory == kMarker;
            // The marker belongs in both fields or in neither; a position marked by halves fails
            // the test.
            EXPECT_EQ(marked, mapping.localDirectory == kMarker);
            joined += marked ? std::string("*") : mapping.databaseDirectory.str();
            joined += ",";
        }
        return joined;
    }
    // Ctrl-clicks the rows, as the operator picks several.
    void select(std::initializer_list<int> selected) {
        // A Ctrl-click toggles a row, so one left selected from before would be switched off
        // instead of on.
        list()->clearSelection();
        for (int r : selected) {
            // visualRect answers in viewport coordinates, which is why the click goes to the
            // viewport and not to the table. The row has to be laid out and in view for the click
            // to hit it.
            const QRect cell = list()->visualRect(list()->model()->index(r, 0));
            QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                              cell.center());
        }
    }
    // The answer is queued first because the question is asked and answered within the click.
    // After a Yes the page shows a second box that only informs.
    void remove(MessageAnswer answer = MessageAnswer::Yes) {
        platform.answers.push_back(answer);
        Click(Child<QWidget>(page, "remove"));
    }
    // Drops the result of submit, so a refused addition shows up only in the checks that follow.
    void add(const QString& name, const QString& local) { submit(false, name, local); }
    void save() { Click(Child<QWidget>(page, "save")); }

    // GoogleTest builds a new fixture for each test, so no test sees the widgets of another. The
    // base class parts exist before the page does and outlive it.
    CDirectoryMapPage page;
};

TEST(MappingColumns, ColumnsTakeAThirdAndTwoThirdsWithFractionsDropped) {
    // Input width, then the two expected columns. Each column is rounded down by itself: 302 gives
    // 302 / 3 = 100 and 604 / 3 = 201, which leaves one pixel unused.
    const int cases[][3] = {
        {300, 100, 200}, {301, 100, 200}, {302, 100, 201}, {0, 0, 0}, {2, 0, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(MappingColumnWidths(c[0]), std::make_pair(c[1], c[2])) << c[0];
    }
}

TEST_F(CDirectoryMapPageTest, ListIsAGridOfTwoLeftAlignedColumnsSizedFromItsClientArea) {
    setMappings(2);
    QTableWidget* table = list();
    // The main window initialises its pages hidden, already placed in the tab control.
    page.resize(400, 300);
    // The frame takes its width on both sides, so it is added to get a client area of exactly 302.
    // That width tells the two roundings apart: the second column is 201, not twice 100.
    const int frame = table->frameWidth() * 2;
    table->setFixedWidth(302 + frame);
    page.initialise();
    // With the page still hidden, the widths below can only come from initialise and not from a
    // show event.
    ASSERT_FALSE(page.isVisible());
    EXPECT_EQ(table->contentsRect().width(), 302);
    EXPECT_EQ(table->columnWidth(0), 100);
    EXPECT_EQ(table->columnWidth(1), 201);

    page.show();
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), "Имя каталога в базе данных");
    EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "Локальный каталог");
    EXPECT_TRUE(table->showGrid());
    EXPECT_EQ(table->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(table->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_TRUE(table->horizontalHeader()->sectionsMovable());
    EXPECT_EQ(rows(), "A=/a,B=/b,");
}

TEST_F(CDirectoryMapPageTest, HeadersShowTheirWholeCaptionsAndRowsAreAsTallAsListRows) {
    setMappings(3);
    open();
    // The header height and the row heights are final only once the window has been laid out and
    // shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QTableWidget* table = list();
    QHeaderView* header = table->horizontalHeader();
    const QFontMetrics metrics(header->font());
    // The style keeps this margin free on either side of a caption, so the text has the section
    // width less twice the margin.
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);

    // A third of the list is too narrow for "Имя каталога в базе данных" on one line: it
    // takes as many lines as it needs, and the header is as tall as they are.
    const QString first = table->horizontalHeaderItem(0)->text();
    // Guards the premise: if the caption fitted on one line, the wrapping checks below would prove
    // nothing.
    EXPECT_GT(metrics.horizontalAdvance(first), header->sectionSize(0) - 2 * margin);
    EXPECT_TRUE(header->defaultAlignment() & Qt::TextWordWrap);
    for (int section = 0; section < header->count(); ++section) {
        const QString caption = table->horizontalHeaderItem(section)->text();
        SCOPED_TRACE(caption.toStdString());
        // The height of 1000 leaves room for any number of lines, so the result is the size of the
        // wrapped caption. Wrapping breaks between words only; a single word wider than the column
        // would show as a width that is too large.
        const QRect needs =
            metrics.boundingRect(QRect(0, 0, header->sectionSize(section) - 2 * margin, 1000),
                                 Qt::TextWordWrap, caption);
        EXPECT_LE(needs.width(), header->sectionSize(section) - 2 * margin);
        EXPECT_GE(header->height(), needs.height() + 2);
    }
    EXPECT_EQ(header->textElideMode(), Qt::ElideNone);

    // A row of a list view in the same font and style, the grid line aside.
    QTreeWidget reference;
    reference.setFont(table->font());
    // The tree given to the constructor owns the item and deletes it with itself.
    auto* item = new QTreeWidgetItem(&reference, {QStringLiteral("D:\\ZAQDATA\\OBN")});
    reference.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&reference));
    const int listRow = reference.visualItemRect(item).height();
    const int text = QFontMetrics(table->font()).height();
    for (int row = 0; row < table->rowCount(); ++row) {
        // The text must fit, and a row may exceed the taller of text and list row by two pixels at
        // most. With a text height of 15 and a list row of 17, heights from 15 to 19 pass.
        EXPECT_GE(table->rowHeight(row), text) << row;
        EXPECT_LE(table->rowHeight(row), std::max(listRow, text) + 2) << row;
    }
    // Added rows too.
    add("D", "/d");
    EXPECT_EQ(table->rowHeight(3), table->rowHeight(0));
}

TEST_F(CDirectoryMapPageTest, ColumnsFollowTheWidthThePageHasWhenInitialised) {
    page.resize(600, 400);
    page.initialise();
    const int width = list()->contentsRect().width();
    // Shows that the table had already taken its size from the 600 pixel page when its width was
    // measured.
    EXPECT_GT(width, 400);
    EXPECT_EQ(list()->columnWidth(0), width / 3);
    // The doubling comes before the division. For a width of 302 this gives 201, where doubling
    // the first column would give 200.
    EXPECT_EQ(list()->columnWidth(1), (2 * width) / 3);
}

// One deletion from a list of count mappings. The two results are in the formats of positions()
// and rows(), and the save checks also read the remaining names out of rowsAfter.
struct Deletion {
    int count;
    int row;
    const char* positionsAfter;
    const char* rowsAfter;
};

class MappingDeleted : public CDirectoryMapPageTest,
                       public ::testing::WithParamInterface<Deletion> {};

TEST_P(MappingDeleted, DeletionMovesUpMarksTheLastPositionAndTheSaveRemovesItsKeys) {
    const Deletion& d = GetParam();
    // The file holds three mappings whatever the case's count is, as the page works on the
    // Settings filled below. NAME7 lies outside the list and must survive, so a save may not
    // simply rewrite the section.
    writeIni(
        "[OTHER]\r\nKEEP=1\r\n[DIRSMAP]\r\n#=3\r\nNAME0=A\r\nDIR0=/a\r\nNAME1=B\r\nDIR1=/b\r\n"
        "NAME2=C\r\nDIR2=/c\r\nNAME7=stray\r\n");
    setMappings(d.count);
    open();
    select({d.row});
    remove();

    EXPECT_EQ(positions(), d.positionsAfter);
    // The count drops at once, while the marked position stays in the array until the save.
    EXPECT_EQ(GlobalSettings().mappingCount, d.count - 1);
    EXPECT_EQ(rows(), d.rowsAfter);
    // Both boxes are indexed below, so a missing one has to end the test here.
    ASSERT_EQ(platform.boxes.size(), 2u);
    EXPECT_EQ(platform.boxes[0].text, "Вы действительно хотите\r\nудалить отображение?");
    EXPECT_EQ(platform.boxes[0].caption, ProgramName());
    EXPECT_EQ(platform.boxes[0].icon, MessageIcon::Question);
    EXPECT_EQ(platform.boxes[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(platform.boxes[1].text, "Отображение удалено");
    EXPECT_EQ(platform.boxes[1].caption, ProgramName());
    EXPECT_EQ(platform.boxes[1].icon, MessageIcon::Information);

    save();
    EXPECT_EQ(value("DIRSMAP", "#"), std::to_string(d.count - 1));
    const std::string remaining = d.rowsAfter;
    for (int i = 0; i < d.count - 1; ++i) {
        // An entry such as "A=/a," is five characters long, so name i stands at 5 * i: in
        // "A=/a,C=/c," C is at 5. This holds only for one-letter names.
        const std::string name(1, remaining[static_cast<std::size_t>(5 * i)]);
        EXPECT_EQ(value("DIRSMAP", "NAME" + std::to_string(i)), name);
        EXPECT_EQ(value("DIRSMAP", "DIR" + std::to_string(i)),
                  "/" + std::string(1, static_cast<char>(name[0] - 'A' + 'a')));
    }
    // The freed position is the last one, whichever row was deleted: with three mappings NAME2 and
    // DIR2 go. nullopt means the key is absent, which differs from a key with an empty value.
    const std::string gone = std::to_string(d.count - 1);
    EXPECT_EQ(value("DIRSMAP", "NAME" + gone), std::nullopt);
    EXPECT_EQ(value("DIRSMAP", "DIR" + gone), std::nullopt);
    EXPECT_EQ(value("DIRSMAP", "NAME7"), "stray");
    EXPECT_EQ(value("OTHER", "KEEP"), "1");
}

// The middle, last, first and only row. In the first case C moves from position 2 to 1 and the
// marker goes to 2.
INSTANTIATE_TEST_SUITE_P(Cases, MappingDeleted,
                         ::testing::Values(Deletion{3, 1, "A,C,*,", "A=/a,C=/c,"},
                                           Deletion{3, 2, "A,B,*,", "A=/a,B=/b,"},
                                           Deletion{3, 0, "B,C,*,", "B=/b,C=/c,"},
                                           Deletion{1, 0, "*,", ""}));

TEST_F(CDirectoryMapPageTest, AdditionAfterTwoDeletionsTakesTheFirstMarkedPosition) {
    writeIni("[DIRSMAP]\r\n#=5\r\nNAME3=D\r\nDIR3=/d\r\nNAME4=E\r\nDIR4=/e\r\n");
    setMappings(5);
    open();
    // Deleting from the end moves nothing: the first deletion marks position 4, the second
    // position 3, and the count falls from 5 to 3. The addition then takes position 3, so the save
    // overwrites NAME3 and still has NAME4 to remove.
    select({4});
    remove();
    select({3});
    remove();
    EXPECT_EQ(positions(), "A,B,C,*,*,");
    EXPECT_EQ(GlobalSettings().mappingCount, 3);

    add("F", "/f");
    EXPECT_EQ(positions(), "A,B,C,F,*,");
    EXPECT_EQ(rows(), "A=/a,B=/b,C=/c,F=/f,");
    EXPECT_TRUE(list()->selectionModel()->selectedRows().isEmpty());
    save();
    EXPECT_EQ(value("DIRSMAP", "#"), "4");
    EXPECT_EQ(value("DIRSMAP", "NAME3"), "F");
    EXPECT_EQ(value("DIRSMAP", "DIR3"), "/f");
    EXPECT_EQ(value("DIRSMAP", "NAME4"), std::nullopt);
    EXPECT_EQ(value("DIRSMAP", "DIR4"), std::nullopt);
}

TEST_F(CDirectoryMapPageTest, ChangeAndDeleteActOnTheFirstSelectedRow) {
    setMappings(3);
    open();
    // Row 2 is clicked first, so acting on A shows that the topmost selected row counts and not
    // the one clicked first.
    select({2, 0});
    ASSERT_EQ(list()->selectionModel()->selectedRows().size(), 2);

    // Carried out of the script because the edit is out of reach once the dialog has closed.
    QString name;
    bool nameLocked = false;
    DialogScript script([&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Редактирование отображения каталогов");
        auto* nameEdit = Child<QLineEdit>(dialog, "databaseDirectory");
        name = nameEdit->text();
        nameLocked = !nameEdit->isEnabled();
        EXPECT_EQ(Child<QLineEdit>(dialog, "localDirectory")->text(), "/a");
        Child<QLineEdit>(dialog, "localDirectory")->setText("/mnt/a");
        Click(Child<QWidget>(dialog, "ok"));
    });
    Click(Child<QWidget>(page, "change"));
    ASSERT_TRUE(script.ran());
    EXPECT_EQ(name, "A");
    EXPECT_TRUE(nameLocked);
    EXPECT_EQ(GlobalSettings().mappings[0].databaseDirectory, "A");
    EXPECT_EQ(GlobalSettings().mappings[0].localDirectory, "/mnt/a");
    EXPECT_EQ(GlobalSettings().mappings[2].localDirectory, "/c");
    EXPECT_EQ(rows(), "A=/mnt/a,B=/b,C=/c,");
    EXPECT_TRUE(list()->selectionModel()->selectedRows().isEmpty());

    // The change cleared the selection, so both rows are picked again. Only A goes; C was selected
    // as well and stays.
    select({2, 0});
    remove();
    EXPECT_EQ(positions(), "B,C,*,");
    EXPECT_EQ(rows(), "B=/b,C=/c,");
}

TEST_F(CDirectoryMapPageTest, NoCancelAndNothingSelectedLeaveEverythingAsItWas) {
    setMappings(2);
    open();
    select({1});
    // Answering No has to keep row 1 selected, because the change dialog below opens only for a
    // selected row.
    remove(MessageAnswer::No);
    {
        DialogScript script([&](QDialog& dialog) {
            Child<QLineEdit>(dialog, "localDirectory")->setText("/changed");
            Click(Child<QWidget>(dialog, "cancel"));
        });
        Click(Child<QWidget>(page, "change"));
        ASSERT_TRUE(script.ran());
    }
    {
        DialogScript script([&](QDialog& dialog) {
            Child<QLineEdit>(dialog, "databaseDirectory")->setText("X");
            Click(Child<QWidget>(dialog, "cancel"));
        });
        Click(Child<QWidget>(page, "add"));
        ASSERT_TRUE(script.ran());
    }
    EXPECT_EQ(positions(), "A,B,");
    EXPECT_EQ(rows(), "A=/a,B=/b,");
    EXPECT_EQ(list()->selectionModel()->selectedRows().size(), 1);

    // With nothing selected, or an empty list, the operator is told and nothing is asked.
    for (int count : {2, 0}) {
        // setMappings does not clear old entries, so without the reset A and B would remain in the
        // array when the count is 0.
        ResetGlobalSettings();
        setMappings(count);
        page.initialise();
        list()->clearSelection();
        for (const char* button : {"change", "remove"}) {
            platform.boxes.clear();
            // Should a dialog open after all, it is accepted instead of blocking the test, and
            // ran() reports it. The short wait after the click lets a late dialog appear.
            DialogScript script([](QDialog& dialog) { dialog.accept(); });
            Click(Child<QWidget>(page, button));
            QTest::qWait(20);
            EXPECT_FALSE(script.ran()) << button;
            ASSERT_EQ(platform.boxes.size(), 1u) << button;
            EXPECT_EQ(platform.boxes[0].icon, MessageIcon::Information);
            EXPECT_EQ(platform.boxes[0].buttons, MessageButtons::Ok);
            EXPECT_EQ(GlobalSettings().mappingCount, count);
        }
    }
}

TEST_F(CDirectoryMapPageTest, MappingWithAnEmptyNameIsListedCountedAndSaved) {
    setMappings(1);
    open();
    // The count decides what is a mapping, not the name. The save therefore has to write NAME1
    // with an empty value instead of leaving the key out.
    add("", "/local");
    EXPECT_EQ(GlobalSettings().mappingCount, 2);
    EXPECT_EQ(rows(), "A=/a,=/local,");
    save();
    EXPECT_EQ(value("DIRSMAP", "#"), "2");
    EXPECT_EQ(value("DIRSMAP", "NAME1"), "");
    EXPECT_EQ(value("DIRSMAP", "DIR1"), "/local");
}

TEST_F(CDirectoryMapPageTest, OverlongFieldsAreRefusedInTheDialogSayingWhatFits) {
    struct Case {
        bool change;
        QString name;
        QString local;
        const char* fits;  // nullptr: accepted
    };
    // The refused cases come first because their checks rely on mapping 0 still being "/a", which
    // the last case overwrites. The accepted lengths are exactly 127 and 511 and include Cyrillic
    // letters, which take two bytes each in UTF-8 but count as one here.
    const Case cases[] = {
        {false, QString(128, 'n'), "/l", "127"},
        {false, "n", QString(512, 'l'), "511"},
        {true, "", QString(512, 'l'), "511"},
        {false, QString(127, QChar(0x0416)), QString(511, 'l'), nullptr},
        {true, "", QString(511, QChar(0x0436)), nullptr},
    };
    setMappings(1);
    open();
    for (const Case& c : cases) {
        platform.boxes.clear();
        const std::uint16_t before = GlobalSettings().mappingCount;
        // Picked again for each change, since an accepted addition clears the selection.
        if (c.change) {
            select({0});
        }
        const bool stayedOpen = submit(c.change, c.name, c.local);
        EXPECT_EQ(stayedOpen, c.fits != nullptr);
        if (c.fits) {
            ASSERT_EQ(platform.boxes.size(), 1u);
            EXPECT_EQ(platform.boxes[0].icon, MessageIcon::Warning);
            EXPECT_NE(platform.boxes[0].text.find(c.fits), std::string::npos);
            EXPECT_EQ(GlobalSettings().mappingCount, before);
            EXPECT_EQ(GlobalSettings().mappings[0].localDirectory, "/a");
        }
    }
    EXPECT_EQ(GlobalSettings().mappingCount, 2);
    // The accepted change filled mapping 0 to its limit, and the accepted addition became mapping
    // 1.
    EXPECT_EQ(GlobalSettings().mappings[0].localDirectory.size(), 511u);
    EXPECT_EQ(GlobalSettings().mappings[1].databaseDirectory.size(), 127u);
}

TEST_F(CDirectoryMapPageTest, DeletionMarkerAndCharactersCp1251LacksAreRefusedInTheDialog) {
    struct Case {
        bool change;
        QString name;
        QString local;
        const char* refused;  // the field named, nullptr: accepted
        const char* shown;    // what else the message shows
    };
    // Blanks and quotes around the marker do not get it past the check, while the same text inside
    // a longer path is accepted. That last case becomes mapping 1, which the rest of the test
    // uses.
    const Case cases[] = {
        {false, "KEY_FOR_DELETE", "/l", "Имя каталога в базе данных", "KEY_FOR_DELETE"},
        {false, "n", " 'KEY_FOR_DELETE' ", "Локальный каталог", "KEY_FOR_DELETE"},
        {true, "", "KEY_FOR_DELETE", "Локальный каталог", "KEY_FOR_DELETE"},
        {false, "ИМЯ", "/l/KEY_FOR_DELETE", nullptr, nullptr},
    };
    setMappings(1);
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString() + " | " + c.local.toStdString());
        platform.boxes.clear();
        const std::uint16_t before = GlobalSettings().mappingCount;
        if (c.change) {
            select({0});
        }
        const bool stayedOpen = submit(c.change, c.name, c.local);
        EXPECT_EQ(stayedOpen, c.refused != nullptr);
        if (c.refused) {
            ExpectRefusedWithWarning(platform, c.refused);
            ASSERT_EQ(platform.boxes.size(), 1u);
            EXPECT_NE(platform.boxes[0].text.find(c.shown), std::string::npos);
            EXPECT_EQ(GlobalSettings().mappingCount, before);
            EXPECT_EQ(GlobalSettings().mappings[0].localDirectory, "/a");
        }
    }
    EXPECT_EQ(GlobalSettings().mappingCount, 2);

    // A character the field cannot hold goes no further than the edit it was typed into.
    platform.boxes.clear();
    select({1});
    DialogScript script([&](QDialog& dialog) {
        auto* local = Child<QLineEdit>(dialog, "localDirectory");
        local->setFocus();
        // Puts the cursor at the end with nothing selected; otherwise the typed character could
        // replace selected text. It is sent as a key event because the refusal under test happens
        // on typing.
        local->end(false);
        QTest::sendKeyEvent(QTest::Click, local, Qt::Key_unknown, QString::fromUtf8("漢"),
                            Qt::NoModifier);
        EXPECT_EQ(local->text(), "/l/KEY_FOR_DELETE");
        Click(Child<QWidget>(dialog, "ok"));
    });
    Click(Child<QWidget>(page, "change"));
    ASSERT_TRUE(script.ran());
    // The one box comes from the refused character; pressing OK afterwards adds none.
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_NE(platform.boxes[0].text.find("«漢» (U+6F22)"), std::string::npos);
    EXPECT_NE(platform.boxes[0].text.find("«Локальный каталог»"), std::string::npos);
    save();
    // The file is in cp1251, one byte per letter: these are the three bytes of "ИМЯ".
    EXPECT_EQ(value("DIRSMAP", "NAME1"), "\xC8\xCC\xDF");
    EXPECT_EQ(value("DIRSMAP", "DIR1"), "/l/KEY_FOR_DELETE");
}

TEST_F(CDirectoryMapPageTest, A257thMappingIsRefusedBeforeTheDialogOpens) {
    // The names alone are enough, as nothing is saved here and only the count and the message are
    // checked.
    for (std::size_t i = 0; i < kListCapacity; ++i) {
        GlobalSettings().mappings[i].databaseDirectory = "m" + std::to_string(i);
    }
    GlobalSettings().mappingCount = 256;
    open();
    DialogScript script([](QDialog& dialog) { dialog.accept(); });
    Click(Child<QWidget>(page, "add"));
    QTest::qWait(20);
    EXPECT_FALSE(script.ran());
    EXPECT_EQ(GlobalSettings().mappingCount, 256);
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_NE(platform.boxes[0].text.find("256"), std::string::npos);
}

TEST_F(CDirectoryMapPageTest, LocalDirectoryChooserInTheDialogStoresOnlyOnOk) {
    setMappings(1);
    open();
    select({0});
    DialogScript script([&](QDialog& dialog) {
        // The folder is queued before the click because the chooser is answered within it. It
        // starts from the directory in the edit, and its result goes to the edit alone until OK.
        platform.folders.push_back("/picked");
        Click(Child<QWidget>(dialog, "localDirectoryBrowse"));
        EXPECT_EQ(platform.folderInitialPaths.back(), "/a");
        EXPECT_EQ(Child<QLineEdit>(dialog, "localDirectory")->text(), "/picked");
        EXPECT_EQ(GlobalSettings().mappings[0].localDirectory, "/a");
        Click(Child<QWidget>(dialog, "ok"));
    });
    Click(Child<QWidget>(page, "change"));
    ASSERT_TRUE(script.ran());
    EXPECT_EQ(GlobalSettings().mappings[0].localDirectory, "/picked");
}

TEST_F(CDirectoryMapPageTest, TabAndShiftTabLeaveTheListForTheButtonsWhileArrowsMoveInIt) {
    setMappings(3);
    open();
    select({0});
    page.activateWindow();
    // Without an active window focusWidget() returns nullptr, and the loop below would dereference
    // it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    list()->setFocus(Qt::TabFocusReason);
    std::vector<std::string> order;
    for (int i = 0; i < 5; ++i) {
        // The name is noted before Tab is pressed, so the list itself comes first and the four
        // buttons follow.
        order.push_back(QApplication::focusWidget()->objectName().toStdString());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"mappings", "add", "change", "remove", "save"}));

    list()->setFocus(Qt::TabFocusReason);
    // Row 0 was made current by the click above and the Tabs did not move it, so Down leads to row
    // 1.
    QTest::keyClick(list(), Qt::Key_Down);
    EXPECT_EQ(list()->currentRow(), 1);
    // The list is first in the tab order, so going backwards wraps round to the last button.
    QTest::keyClick(list(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("save"));
}

}  // namespace
}  // namespace zaq::test
