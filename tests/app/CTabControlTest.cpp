#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QStringList>
#include <QTest>

#include "app/CTabControl.h"

namespace zaq::test {
namespace {

// The eight captions the main window will carry, on a control as wide as the window's.
class TabControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QStringList captions = {
            QStringLiteral("БД ZAQ"),
            QStringLiteral("БД CSS"),
            QStringLiteral("Каталоги"),
            QStringLiteral("Дополнительно"),
            QStringLiteral("Годографы"),
            QStringLiteral("Активный набор фаз"),
            QStringLiteral("Параметры сохранения данных в формате CSS 3.0"),
            QStringLiteral("Список отображений каталогов"),
        };
        tabs.resize(280, 380);
        for (const QString& caption : captions) {
            tabs.addTab(caption, new QWidget);
        }
        tabs.show();
    }

    // The top edge of each tab's row, by index.
    std::vector<int> rowTops() const {
        std::vector<int> tops;
        for (int i = 0; i < tabs.count(); ++i) {
            tops.push_back(tabs.tabRect(i).top());
        }
        return tops;
    }

    CTabControl tabs;
};

TEST_F(TabControlTest, LaysTheTabsInRowsInsideTheControlWithThePagesBelow) {
    EXPECT_GT(tabs.rowCount(), 1);
    for (int selected = 0; selected < tabs.count(); ++selected) {
        tabs.setCurrentIndex(selected);
        const QRect selectedTab = tabs.tabRect(selected);
        for (int i = 0; i < tabs.count(); ++i) {
            const QRect tab = tabs.tabRect(i);
            EXPECT_TRUE(tabs.rect().contains(tab)) << i;
            EXPECT_LT(tab.bottom(), tabs.pageArea().top()) << i;
            EXPECT_GE(tabs.page(i)->geometry().top(), tabs.pageArea().top()) << i;
            // The selected tab's row is the one next to the pages.
            EXPECT_LE(tab.bottom(), selectedTab.bottom()) << selected << " " << i;
            // No two tabs overlap.
            for (int j = i + 1; j < tabs.count(); ++j) {
                EXPECT_FALSE(tab.intersects(tabs.tabRect(j))) << i << " " << j;
            }
        }
    }
}

TEST_F(TabControlTest, RowsKeepTheTabOrderAndRotateAsAWhole) {
    tabs.setCurrentIndex(0);
    const std::vector<int> before = rowTops();
    // Tabs of one row stay together, left to right in tab order.
    for (int i = 1; i < tabs.count(); ++i) {
        if (before[i] == before[i - 1]) {
            EXPECT_GT(tabs.tabRect(i).left(), tabs.tabRect(i - 1).left());
        }
    }
    tabs.setCurrentIndex(tabs.count() - 1);
    const std::vector<int> after = rowTops();
    for (int i = 1; i < tabs.count(); ++i) {
        EXPECT_EQ(after[i] == after[i - 1], before[i] == before[i - 1]) << i;
    }
    EXPECT_NE(after, before);
}

TEST_F(TabControlTest, ClicksAndArrowKeysSelectAndReportTheChange) {
    std::vector<std::pair<char, int>> signalled;
    QObject::connect(&tabs, &CTabControl::currentAboutToChange,
                     [&](int index) { signalled.emplace_back('-', index); });
    QObject::connect(&tabs, &CTabControl::currentChanged,
                     [&](int index) { signalled.emplace_back('+', index); });

    QTest::mouseClick(&tabs, Qt::LeftButton, Qt::NoModifier, tabs.tabRect(6).center());
    QTest::keyClick(&tabs, Qt::Key_Right);
    QTest::keyClick(&tabs, Qt::Key_Right);  // no further than the last
    QTest::keyClick(&tabs, Qt::Key_Home);
    QTest::mouseClick(&tabs, Qt::LeftButton, Qt::NoModifier, tabs.tabRect(0).center());

    const std::vector<std::pair<char, int>> expected = {{'-', 0}, {'+', 6}, {'-', 6},
                                                        {'+', 7}, {'-', 7}, {'+', 0}};
    EXPECT_EQ(signalled, expected);
}

TEST_F(TabControlTest, OnlyACaptionMuchWiderThanTheControlIsCut) {
    const QString longest = tabs.caption(6);
    const int index = tabs.addTab(longest + longest, new QWidget);
    EXPECT_TRUE(tabs.shownCaption(index).endsWith(QChar(0x2026)))
        << tabs.shownCaption(index).toStdString();
    EXPECT_EQ(tabs.shownCaption(0), tabs.caption(0));
}

TEST_F(TabControlTest, SelectedTabPaintsNothingOverThePageArea) {
    for (int i = 0; i < tabs.count(); ++i) {
        tabs.page(i)->hide();
    }
    for (int selected : {0, 1, 5}) {
        SCOPED_TRACE(selected);
        tabs.setCurrentIndex(selected);
        const QImage image = tabs.grab().toImage();
        const QRect tab = tabs.tabRect(selected);
        const int right = tabs.pageArea().right() - 8;
        ASSERT_LT(tab.right(), right);
        // Below the selected tab the page area looks as it does where no tab is above it.
        for (int y = tabs.pageArea().top() + 8; y < tabs.pageArea().bottom() - 8; y += 4) {
            ASSERT_EQ(image.pixel(tab.center().x(), y), image.pixel(right, y)) << y;
        }
    }
}

// One font throughout: a caption too wide for the usual padding is drawn in the control's font
// on a tab that takes the room it needs, a row and the margins of its own.
TEST(TabControl, ACaptionNearlyAsWideAsTheControlKeepsTheFontOnATabOfItsOwnRow) {
    CTabControl tabs;
    const QString longest = QStringLiteral("Параметры сохранения данных в формате CSS 3.0");
    const int width = QFontMetrics(tabs.font()).horizontalAdvance(longest);
    tabs.resize(width + 6, 300);
    tabs.addTab(QStringLiteral("БД ZAQ"), new QWidget);
    const int index = tabs.addTab(longest, new QWidget);
    tabs.addTab(QStringLiteral("Годографы"), new QWidget);
    tabs.show();
    EXPECT_EQ(tabs.shownCaption(index), longest);
    // The caption and a border of at least 2 pixels on either side, inside the control.
    EXPECT_GE(tabs.tabRect(index).width(), width + 4);
    EXPECT_TRUE(tabs.rect().contains(tabs.tabRect(index)));
    EXPECT_NE(tabs.tabRect(index).top(), tabs.tabRect(0).top());
    EXPECT_NE(tabs.tabRect(index).top(), tabs.tabRect(2).top());
}

// A click on a tab gives the strip the focus, as on Windows; the strip must then show it, or
// the arrows and Esc act on a control the operator cannot see is focused.
TEST(TabControl, ATabClickedGivesTheStripTheFocusWithAVisibleMark) {
    QWidget window;
    auto* strip = new CTabControl(&window);
    strip->resize(280, 200);
    strip->addTab(QStringLiteral("БД ZAQ"), new QWidget);
    strip->addTab(QStringLiteral("БД CSS"), new QWidget);
    auto* edit = new QLineEdit(&window);
    edit->move(300, 0);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    edit->setFocus();
    const QImage unfocused = strip->grab().toImage();

    QTest::mouseClick(strip, Qt::LeftButton, Qt::NoModifier, strip->tabRect(0).center());
    ASSERT_EQ(window.focusWidget(), strip);
    EXPECT_NE(strip->grab().toImage(), unfocused);

    edit->setFocus();
    EXPECT_EQ(strip->grab().toImage(), unfocused);
}

}  // namespace
}  // namespace zaq::test
