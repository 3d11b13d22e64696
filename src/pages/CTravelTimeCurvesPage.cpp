/*
 * Edits the list of travel-time curves: which one is current, the directory of that curve, and the
 * default directory. A position in the drop-down list is also the index in settings.curves, so the
 * two must change together. applySelection() turns the selected position into the current curve
 * and fills the directory edit; it runs when the selection changes, at the end of initialise() and
 * after a removal. Code that changes the list itself blocks its signals first, so that passing
 * states do not reach Settings.
 */
#include "pages/CTravelTimeCurvesPage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "pages/CAddCurveDialog.h"
#include "pages/CFieldEditGuard.h"
#include "pages/CPathEdit.h"
#include "pages/Cp1251Text.h"
#include "platform/Platform.h"
#include "settings/ListEditing.h"
#include "settings/Settings.h"

namespace zaq {

namespace {

constexpr const char* kAddTitle = "Добавление годографа";
constexpr const char* kRemoveTitle = "Удаление годографа";
// Stored as currentCurve when nothing is selected. It is the largest 16-bit value, so initialise()
// finds it not below the curve count and selects nothing.
constexpr std::uint16_t kNoCurve = 65535;

void Inform(const char* text, const char* caption) {
    ShowMessage(text, caption, MessageIcon::Information, MessageButtons::Ok,
                MessageOwner::MainWindow);
}

}  // namespace

CTravelTimeCurvesPage::CTravelTimeCurvesPage(QWidget* parent) : CSettingsPage(parent) {
    setTemplateSize(159, 138);
    QGroupBox* frame = makeFrame();
    auto* grid = new QGridLayout(frame);

    grid->addWidget(new QLabel(QStringLiteral("Годограф"), frame), 0, 0);
    m_curves = new QComboBox(frame);
    m_curves->setObjectName(QStringLiteral("curves"));
    m_curves->setEditable(false);
    grid->addWidget(m_curves, 1, 0);

    auto* buttons = new QHBoxLayout;
    m_add = new QPushButton(QStringLiteral("Добавить"), frame);
    m_add->setObjectName(QStringLiteral("add"));
    m_remove = new QPushButton(QStringLiteral("Удалить"), frame);
    m_remove->setObjectName(QStringLiteral("remove"));
    buttons->addWidget(m_add);
    buttons->addWidget(m_remove);
    grid->addLayout(buttons, 2, 0);

    auto* curveDirectoryLabel = new QLabel(QStringLiteral("Путь к каталогу"), frame);
    grid->addWidget(curveDirectoryLabel, 3, 0);
    m_curveDirectory = new CPathEdit(QStringLiteral("curveDirectory"), frame);
    curveDirectoryLabel->setBuddy(m_curveDirectory->edit());
    grid->addWidget(m_curveDirectory, 4, 0);

    auto* defaultDirectoryLabel =
        new QLabel(QStringLiteral("Путь к каталогу (по умолчанию)"), frame);
    grid->addWidget(defaultDirectoryLabel, 5, 0);
    m_defaultDirectory = new CPathEdit(QStringLiteral("defaultDirectory"), frame);
    defaultDirectoryLabel->setBuddy(m_defaultDirectory->edit());
    grid->addWidget(m_defaultDirectory, 6, 0);

    // Row 7 is empty and takes the spare height, so the rows above stay together and the save
    // button stays at the bottom.
    grid->setRowStretch(7, 1);
    grid->addWidget(makeSaveButton(frame), 8, 0, Qt::AlignLeft);

    // This edit has one fixed field and can be bound to it. The field behind the other directory
    // edit changes with the selection, so that edit has its own handler, which looks up the curve
    // at each change.
    bindEdit(m_defaultDirectory->edit(), GlobalSettings().defaultCurveDirectory);
    // The page changes the list with its signals blocked.
    connect(m_curves, &QComboBox::currentIndexChanged, this, [this] { applySelection(); });
    // The marker would make the next save delete the curve's directory key.
    m_curveDirectoryGuard = CFieldEditGuard::Attach(
        m_curveDirectory->edit(), [this](const QString& text) { onCurveDirectoryEdited(text); },
        CFieldEditGuard::Marker::Refused);
    connect(m_add, &QPushButton::clicked, this, &CTravelTimeCurvesPage::onAdd);
    connect(m_remove, &QPushButton::clicked, this, &CTravelTimeCurvesPage::onRemove);
    connect(m_curveDirectory, &CPathEdit::browseClicked, this,
            [this] { chooseFolderFor(m_curveDirectory->edit()); });
    connect(m_defaultDirectory, &CPathEdit::browseClicked, this,
            [this] { chooseFolderFor(m_defaultDirectory->edit()); });
}

void CTravelTimeCurvesPage::initialise() {
    const Settings& settings = GlobalSettings();
    m_defaultDirectory->edit()->setText(FromCp1251(settings.defaultCurveDirectory.view()));
    const std::size_t count = CurveCount(settings);
    {
        // With signals on, clear() and the first addItem() would run applySelection(), which would
        // overwrite currentCurve before it is read below.
        const QSignalBlocker blocker(m_curves);
        m_curves->clear();
        for (std::size_t i = 0; i < count; ++i) {
            m_curves->addItem(FromCp1251(settings.curves[i].name.view()));
        }
        // The stored number counts only if such a curve exists: with 3 curves, 2 selects the last
        // one, while 3 or 65535 selects none.
        m_curves->setCurrentIndex(settings.currentCurve < count ? settings.currentCurve : -1);
    }
    // The blocked signals left the directory edit as it was, so it is filled here. A stored number
    // that matched no curve becomes 65535 in this call.
    applySelection();
}

// Takes the list's current index as the truth and makes Settings and the directory controls follow
// it. The list and settings.curves must therefore agree before it is called.
void CTravelTimeCurvesPage::applySelection() {
    Settings& settings = GlobalSettings();
    const int selected = m_curves->currentIndex();
    const bool any = selected >= 0;
    settings.currentCurve = any ? static_cast<std::uint16_t>(selected) : kNoCurve;
    // Should the fill reach onCurveDirectoryEdited(), the text is that of the curve now selected,
    // so StoreIfChanged() finds it equal and writes nothing.
    m_curveDirectoryGuard->fill(
        any ? FromCp1251(settings.curves[static_cast<std::size_t>(selected)].directory.view())
            : QString());
    m_curveDirectory->edit()->setEnabled(any);
    m_curveDirectory->browseButton()->setEnabled(any);
}

void CTravelTimeCurvesPage::onCurveDirectoryEdited(const QString& text) {
    const int selected = m_curves->currentIndex();
    // Without a selection there is no curve to write to, and -1 would turn into a huge index.
    if (selected < 0) {
        return;
    }
    StoreIfChanged(text, GlobalSettings().curves[static_cast<std::size_t>(selected)].directory);
}

void CTravelTimeCurvesPage::onAdd() {
    Settings& settings = GlobalSettings();
    // With the list full the dialog does not open at all; the operator sees only the warning.
    if (CurveCount(settings) >= kListCapacity) {
        ShowMessage("В списке уже " + std::to_string(kListCapacity) +
                        " годографов, больше ZAQ не вмещает. Удалите ненужный годограф, "
                        "чтобы добавить новый.",
                    kAddTitle, MessageIcon::Warning, MessageButtons::Ok, MessageOwner::MainWindow);
        return;
    }
    CAddCurveDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    Inform("Годограф добавлен", kAddTitle);
    // The accepted dialog has already put the curve into Settings, and the last entry is taken to
    // be the new one: with 5 curves now, index 4. Appending to the drop-down list gives it the
    // same position there.
    const std::size_t added = CurveCount(settings) - 1;
    // Appending to an empty list would select the new item; the current curve stays.
    const int selected = m_curves->currentIndex();
    // Blocks until the method ends, covering both the append and the return to the old index. If
    // the list was empty, that index is -1 and no curve becomes selected.
    const QSignalBlocker blocker(m_curves);
    m_curves->addItem(FromCp1251(settings.curves[added].name.view()));
    m_curves->setCurrentIndex(selected);
}

void CTravelTimeCurvesPage::onRemove() {
    Settings& settings = GlobalSettings();
    const int selected = m_curves->currentIndex();
    // The index is checked against Settings too, because it goes straight to DeleteCurve().
    if (selected < 0 || static_cast<std::size_t>(selected) >= CurveCount(settings)) {
        Inform("Годограф не выбран: удалять нечего.", kRemoveTitle);
        return;
    }
    // Nothing has been changed up to here, so any answer but Yes can simply return.
    if (ShowMessage("Вы действительно хотите\r\nудалить годограф?", kRemoveTitle,
                    MessageIcon::Information, MessageButtons::YesNo,
                    MessageOwner::MainWindow) != MessageAnswer::Yes) {
        return;
    }
    // The curve leaves Settings and then the list under the same index. Both steps must come
    // before applySelection(), which looks up the directory by the list's index.
    DeleteCurve(settings, static_cast<std::size_t>(selected));
    {
        // removeItem() can change the current index by itself; blocked, it leaves applySelection()
        // to run once, on the final state.
        const QSignalBlocker blocker(m_curves);
        m_curves->removeItem(selected);
        // The first remaining curve is selected, whichever one was removed; an emptied list gets
        // -1.
        m_curves->setCurrentIndex(m_curves->count() > 0 ? 0 : -1);
    }
    applySelection();
    settings.currentCurve = 0;
    Inform("Годограф удален", kRemoveTitle);
}

}  // namespace zaq
