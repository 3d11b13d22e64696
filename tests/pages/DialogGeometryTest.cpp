/*
 * Opens dialogs of the settings pages and measures them against their template sizes. Each case
 * supplies a factory and a size in dialog units, which is converted to pixels for the dialog once
 * it is on screen. Height must match exactly, while width may grow to fit the caption.
 */
#include <QDialog>
#include <QFontMetrics>
#include <QTest>
#include <functional>
#include <memory>

#include "SettingsPageTest.h"
#include "pages/CAddCurveDialog.h"
#include "pages/CEditMappingDialog.h"
#include "pages/CPhaseListDialog.h"
#include "settings/Settings.h"
#include "support/qt/TemplatePixels.h"

namespace zaq::test {
namespace {

struct DialogCase {
    const char* name;
    // A factory and not a ready dialog: cases are registered before the tests run, while a widget
    // needs the application and the settings in place.
    std::function<std::unique_ptr<QDialog>()> make;
    // The template, in dialog units.
    int width;
    int height;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DialogCase. Failure messages then show the name.
void PrintTo(const DialogCase& c, std::ostream* out) {
    *out << c.name;
}

class DialogGeometryTest : public SettingsPageTest,
                           public ::testing::WithParamInterface<DialogCase> {};

// Each dialog opens at its template's size; it is wider only where the title bar needs room
// for the caption beside the window manager's icon and buttons, and never resizable.
TEST_P(DialogGeometryTest, OpensAtItsTemplateSizeWideEnoughForItsCaption) {
    const DialogCase& c = GetParam();
    // Mapping 0 must exist before make() runs, because the ChangeMapping case opens its dialog on
    // that index.
    GlobalSettings().mappings[0].databaseDirectory = "D:\\ZAQDATA\\OBN";
    GlobalSettings().mappings[0].localDirectory = "/srv/zaq/archive/obn";
    GlobalSettings().mappingCount = 1;
    std::unique_ptr<QDialog> dialog = c.make();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));

    const QSize size = TemplatePixels(*dialog, c.width, c.height);
    EXPECT_EQ(dialog->height(), size.height());
    EXPECT_GE(dialog->width(), size.width());
    // Equal minimum and maximum sizes are what make the window fixed.
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());

    // The caption is measured in bold as an estimate of the title bar's font, which Qt does not
    // report here.
    QFont bold = dialog->font();
    bold.setBold(true);
    const QFontMetrics title(bold);
    const int caption = title.horizontalAdvance(dialog->windowTitle());
    // Room for an icon and three buttons at the least.
    EXPECT_GE(dialog->width(), caption + 4 * title.height()) << dialog->windowTitle().toStdString();
    // The upper bound applies just to widened dialogs. With a font height of 16 the width must lie
    // between caption + 64 and caption + 160 pixels.
    if (dialog->width() > size.width()) {
        EXPECT_LE(dialog->width(), caption + 10 * title.height());
    }
    // Direct children only, since their geometry is in the dialog's own coordinates; deeper
    // widgets are placed relative to their parents.
    for (QWidget* child : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        EXPECT_TRUE(dialog->rect().contains(child->geometry())) << child->metaObject()->className();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, DialogGeometryTest,
    ::testing::Values(
        DialogCase{"AddCurve", [] { return std::make_unique<CAddCurveDialog>(); }, 156, 79},
        DialogCase{
            "AddMapping",
            [] { return std::make_unique<CEditMappingDialog>(CEditMappingDialog::Mode::Add, -1); },
            169, 82},
        DialogCase{"ChangeMapping",
                   [] {
                       // Index 0 is the mapping filled in by the test body, whereas the Add case
                       // passes -1.
                       return std::make_unique<CEditMappingDialog>(CEditMappingDialog::Mode::Change,
                                                                   0);
                   },
                   169, 82},
        DialogCase{"TeleseismicPhases",
                   [] { return std::make_unique<CPhaseListDialog>(PhaseSet::Teleseismic); }, 128,
                   141},
        DialogCase{"LocalPhases",
                   [] { return std::make_unique<CPhaseListDialog>(PhaseSet::Local); }, 128, 141}),
    [](const ::testing::TestParamInfo<DialogCase>& test) { return test.param.name; });

}  // namespace
}  // namespace zaq::test
