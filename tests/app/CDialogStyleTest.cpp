#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <string>

#include "app/CDialogStyle.h"
#include "pages/CTravelTimeCurvesPage.h"
#include "settings/Settings.h"

namespace zaq::test {
namespace {

// The program's style for the test's widgets, the test binary's own again afterwards.
class DialogStyleTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_before = QApplication::style()->name();
        QApplication::setStyle(new CDialogStyle);
        ResetGlobalSettings();
    }
    void TearDown() override {
        ResetGlobalSettings();
        QApplication::setStyle(QStyleFactory::create(m_before));
    }

private:
    QString m_before;
};

TEST_F(DialogStyleTest, ListOfAFullCurveListOpensBelowItsBoxWithAScrollBar) {
    Settings& settings = GlobalSettings();
    for (std::size_t i = 0; i < kListCapacity; ++i) {
        settings.curves[i].name = "curve " + std::to_string(i + 1);
        settings.curves[i].directory = "/curves/" + std::to_string(i + 1);
    }
    settings.curveCount = static_cast<std::uint16_t>(kListCapacity);
    CTravelTimeCurvesPage page;
    page.initialise();
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    auto* curves = page.findChild<QComboBox*>(QStringLiteral("curves"));
    ASSERT_NE(curves, nullptr);
    ASSERT_EQ(curves->count(), 256);
    curves->setCurrentIndex(100);

    curves->showPopup();
    QAbstractItemView* list = curves->view();
    QWidget* popup = list->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    const QRect box(curves->mapToGlobal(QPoint(0, 0)), curves->size());
    EXPECT_GE(popup->geometry().top(), box.bottom()) << "over its box";
    EXPECT_TRUE(list->verticalScrollBar()->isVisible());
    const int rows = popup->height() / list->sizeHintForRow(0);
    EXPECT_GE(rows, 8);
    EXPECT_LE(rows, 32);
    // The selected curve is in view.
    EXPECT_TRUE(list->viewport()->rect().intersects(list->visualRect(list->currentIndex())));
    curves->hidePopup();
}

}  // namespace
}  // namespace zaq::test
