/*
 * Checks the dialog style from outside: where the drop-down list of a full combo box opens, and
 * which icons message boxes and their buttons get. The fixture swaps the style of the whole
 * QApplication and must put it back after each test. The icon tests also replace Qt's global icon
 * theme with one in a temporary folder, then compare the style's pictures pixel by pixel with
 * those of a plain Fusion style.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>

#include "app/CDialogStyle.h"
#include "pages/CTravelTimeCurvesPage.h"
#include "settings/Settings.h"
#include "support/TempDir.h"

namespace zaq::test {
namespace {

// The program's style for the test's widgets, the test binary's own again afterwards.
class DialogStyleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only the name is kept, because QApplication owns its style and may delete the old one
        // when a new one is set. TearDown builds a fresh style from this name.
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
    // An entry far from both ends, so the list has to scroll to bring it into view.
    curves->setCurrentIndex(100);

    curves->showPopup();
    QAbstractItemView* list = curves->view();
    QWidget* popup = list->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    // The popup is a window of its own, so the box is mapped to global coordinates before the two
    // are compared.
    const QRect box(curves->mapToGlobal(QPoint(0, 0)), curves->size());
    EXPECT_GE(popup->geometry().top(), box.bottom()) << "over its box";
    EXPECT_TRUE(list->verticalScrollBar()->isVisible());
    // Whole rows that fit the popup's height, its frame included. The bounds are wide: 8 to 32 of
    // the 256 rows pass.
    const int rows = popup->height() / list->sizeHintForRow(0);
    EXPECT_GE(rows, 8);
    EXPECT_LE(rows, 32);
    // The selected curve is in view.
    EXPECT_TRUE(list->viewport()->rect().intersects(list->visualRect(list->currentIndex())));
    curves->hidePopup();
}

// The fallback icon theme in a folder of the test's own, as Qt finds it on a machine
// without a desktop theme; the old theme and folders come back afterwards.
class FallbackIconTheme {
public:
    FallbackIconTheme()
        : m_name(QIcon::themeName()),
          m_paths(QIcon::themeSearchPaths()),
          m_fallbackPaths(QIcon::fallbackSearchPaths()) {
        // The folder and its index must exist before Qt is pointed at them. The index lists
        // 48x48/apps alone, so icons have to be written there to be found.
        std::filesystem::create_directories(m_dir.file("hicolor/48x48/apps"));
        m_dir.write("hicolor/index.theme",
                    "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n"
                    "[48x48/apps]\nSize=48\nContext=Applications\nType=Threshold\n");
        QIcon::setThemeSearchPaths({QString::fromStdString(m_dir.path())});
        QIcon::setFallbackSearchPaths({QString::fromStdString(m_dir.file("pixmaps"))});
        QIcon::setThemeName(QStringLiteral("hicolor"));
    }
    // Puts the three global values back, also when a fatal assertion makes the test return early.
    ~FallbackIconTheme() {
        QIcon::setThemeName(m_name);
        QIcon::setThemeSearchPaths(m_paths);
        QIcon::setFallbackSearchPaths(m_fallbackPaths);
    }
    FallbackIconTheme(const FallbackIconTheme&) = delete;
    FallbackIconTheme& operator=(const FallbackIconTheme&) = delete;

    // An icon of one colour in the theme's folder.
    void add(const char* name, Qt::GlobalColor colour) const {
        QImage image(48, 48, QImage::Format_ARGB32);
        image.fill(colour);
        // A fatal assertion leaves only the function it stands in, so after a failed save the test
        // itself goes on.
        ASSERT_TRUE(image.save(
            QString::fromStdString(m_dir.file(std::string("hicolor/48x48/apps/") + name))));
    }

private:
    TempDir m_dir;
    QString m_name;
    QStringList m_paths;
    QStringList m_fallbackPaths;
};

// Both sides of a comparison come through here, because QImage treats pictures of different size
// or format as unequal.
QImage BoxIcon(const QStyle& style, QStyle::StandardPixmap pixmap) {
    return style.standardIcon(pixmap).pixmap(32, 32).toImage().convertToFormat(
        QImage::Format_ARGB32);
}

TEST_F(DialogStyleTest, BoxIconsAreTheOnesOfTheDesktopStyleWithOrWithoutThemeIcons) {
    const FallbackIconTheme theme;
    theme.add("dialog-warning.png", Qt::red);
    theme.add("dialog.png", Qt::green);
    const std::unique_ptr<QStyle> desktop(QStyleFactory::create(QStringLiteral("fusion")));
    const QStyle& ours = *QApplication::style();
    // Warning and the buttons from the theme, by the name or its shorter form; Information
    // has a name the theme holds in its shorter form too, and Critical takes Qt's icon.
    for (const QStyle::StandardPixmap pixmap :
         {QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxInformation,
          QStyle::SP_DialogOkButton}) {
        EXPECT_EQ(BoxIcon(ours, pixmap), BoxIcon(*desktop, pixmap)) << pixmap;
    }
    // The middle of the 32-pixel picture. Its colour proves that the theme was used; equality with
    // Fusion alone would also hold if both had fallen back to Qt's icons.
    EXPECT_EQ(BoxIcon(ours, QStyle::SP_MessageBoxWarning).pixelColor(16, 16), QColor(Qt::red));
    EXPECT_EQ(BoxIcon(ours, QStyle::SP_DialogOkButton).pixelColor(16, 16), QColor(Qt::green));
}

TEST_F(DialogStyleTest, BoxIconsAreQtsOwnWhereTheThemeHasNone) {
    const FallbackIconTheme theme;
    // The theme works but holds none of the icons asked for below, so each of them has to come
    // from Qt.
    theme.add("edit-copy.png", Qt::blue);
    const std::unique_ptr<QStyle> desktop(QStyleFactory::create(QStringLiteral("fusion")));
    const QStyle& ours = *QApplication::style();
    for (const QStyle::StandardPixmap pixmap :
         {QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxWarning,
          QStyle::SP_MessageBoxCritical, QStyle::SP_MessageBoxQuestion, QStyle::SP_DialogOkButton,
          QStyle::SP_DialogCancelButton, QStyle::SP_DialogYesButton, QStyle::SP_DialogNoButton}) {
        const QImage icon = BoxIcon(ours, pixmap);
        EXPECT_FALSE(icon.isNull()) << pixmap;
        EXPECT_EQ(icon, BoxIcon(*desktop, pixmap)) << pixmap;
    }
    EXPECT_EQ(QIcon::themeName(), QStringLiteral("hicolor"));
}

}  // namespace
}  // namespace zaq::test
