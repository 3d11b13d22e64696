/*
 * Shows the directory mappings held in the global settings as a two-column table, with buttons to
 * add, change and remove them. The settings array is the only source: filling copies it into the
 * table row by row, so a row number doubles as the index into that array. Adding and changing go
 * through CEditMappingDialog, which writes the settings itself, and the table is filled again only
 * when that dialog was accepted. Removing is done here, from the settings first and from the table
 * after. The column widths are set in initialise alone, not at a refill.
 */
#include "pages/CDirectoryMapPage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

#include "pages/CEditMappingDialog.h"
#include "pages/CWrappingHeaderView.h"
#include "pages/Cp1251Text.h"
#include "pages/DialogFields.h"
#include "platform/Platform.h"
#include "platform/ProcessInfo.h"
#include "settings/ListEditing.h"
#include "settings/Settings.h"

namespace zaq {

namespace {

// Both callers use this for plain notices with a single OK button, so the answer is not looked at.
void Inform(const std::string& text) {
    ShowMessage(text, ProgramName(), MessageIcon::Information, MessageButtons::Ok,
                MessageOwner::MainWindow);
}

}  // namespace

// For 200 pixels this gives 66 and 133: each division drops its own fraction, so the columns never
// add up to more than the client area.
std::pair<int, int> MappingColumnWidths(int clientWidth) {
    return {clientWidth / 3, (2 * clientWidth) / 3};
}

// Widgets are given the frame as parent and are deleted with it; the members are plain pointers
// that own nothing.
CDirectoryMapPage::CDirectoryMapPage(QWidget* parent) : CSettingsPage(parent) {
    setTemplateSize(181, 189);
    QGroupBox* frame = makeFrame();
    auto* column = new QVBoxLayout(frame);

    m_list = new QTableWidget(0, 2, frame);
    m_list->setObjectName(QStringLiteral("mappings"));
    // The header is replaced before anything is set on it, because setHorizontalHeader deletes the
    // old one together with its settings.
    m_list->setHorizontalHeader(new CWrappingHeaderView(m_list));
    m_list->setShowGrid(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the list for the buttons, as from the other lists; arrows move in it.
    m_list->setTabKeyNavigation(false);
    m_list->setWordWrap(false);
    // Sorting must stay off: a row number is used directly as an index into the mappings, and a
    // sorted table would change or delete the wrong one.
    m_list->setSortingEnabled(false);
    m_list->verticalHeader()->hide();
    // A table's rows are as tall as its header's sections, about twice a list row; the grid
    // line takes one pixel of each row.
    QStyleOptionViewItem row;
    // The style measures one sample line of text with the list's own font, so the row height
    // follows the font and the style in use.
    row.initFrom(m_list);
    row.features = QStyleOptionViewItem::HasDisplay;
    row.text = QStringLiteral("Ag");
    const int rowHeight =
        m_list->style()->sizeFromContents(QStyle::CT_ItemViewItem, &row, QSize(), m_list).height() +
        1;
    m_list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The minimum is lowered along with the default, so that the header's own minimum cannot hold
    // the rows taller than asked.
    m_list->verticalHeader()->setMinimumSectionSize(rowHeight);
    m_list->verticalHeader()->setDefaultSectionSize(rowHeight);
    // Dragging a header changes only the visual order; the logical columns stay 0 for the name and
    // 1 for the local directory, which is how fillList addresses them.
    m_list->horizontalHeader()->setSectionsMovable(true);
    m_list->horizontalHeader()->setStretchLastSection(false);
    m_list->setHorizontalHeaderLabels(
        {QStringLiteral("Имя каталога в базе данных"), QStringLiteral("Локальный каталог")});
    column->addWidget(m_list, 1);

    auto* buttons = new QHBoxLayout;
    m_add = new QPushButton(QStringLiteral("Добавить"), frame);
    m_add->setObjectName(QStringLiteral("add"));
    m_change = new QPushButton(QStringLiteral("Изменить"), frame);
    m_change->setObjectName(QStringLiteral("change"));
    m_remove = new QPushButton(QStringLiteral("Удалить"), frame);
    m_remove->setObjectName(QStringLiteral("remove"));
    buttons->addWidget(m_add);
    buttons->addWidget(m_change);
    buttons->addWidget(m_remove);
    column->addLayout(buttons);
    column->addWidget(makeSaveButton(frame), 0, Qt::AlignLeft);

    connect(m_add, &QPushButton::clicked, this, &CDirectoryMapPage::onAdd);
    connect(m_change, &QPushButton::clicked, this, &CDirectoryMapPage::onChange);
    connect(m_remove, &QPushButton::clicked, this, &CDirectoryMapPage::onRemove);
}

void CDirectoryMapPage::initialise() {
    // The widths follow the list's client area as the page lays it out now. A hidden page
    // lays out its frame only when shown, so both layouts are settled here.
    layout()->activate();
    // The outer layout comes first because it gives the frame its size, which the frame's layout
    // then shares out to the list. In the other order the width read below would be stale.
    m_list->parentWidget()->layout()->activate();
    const auto [nameWidth, localWidth] = MappingColumnWidths(m_list->contentsRect().width());
    m_list->setColumnWidth(0, nameWidth);
    m_list->setColumnWidth(1, localWidth);
    fillList();
}

void CDirectoryMapPage::refill() {
    // The columns keep the widths the operator may have given them.
    fillList();
}

// Rebuilds the table from the settings and leaves nothing selected, so after a refill the operator
// has to pick a row again.
void CDirectoryMapPage::fillList() {
    const Settings& settings = GlobalSettings();
    const std::size_t count = MappingCount(settings);
    m_list->clearSelection();
    // Going through zero rows drops the old items before the new ones are set.
    m_list->setRowCount(0);
    m_list->setRowCount(static_cast<int>(count));
    for (std::size_t i = 0; i < count; ++i) {
        const DirectoryMapping& mapping = settings.mappings[i];
        const int row = static_cast<int>(i);
        m_list->setItem(row, 0, new QTableWidgetItem(FromCp1251(mapping.databaseDirectory.view())));
        m_list->setItem(row, 1, new QTableWidgetItem(FromCp1251(mapping.localDirectory.view())));
    }
    m_list->selectionModel()->clearCurrentIndex();
}

// The selection model promises no order for its rows, so the lowest is searched for: with rows 4
// and 2 selected the result is 2, whichever comes first.
int CDirectoryMapPage::firstSelectedRow() const {
    int first = -1;
    for (const QModelIndex& index : m_list->selectionModel()->selectedRows()) {
        if (first < 0 || index.row() < first) {
            first = index.row();
        }
    }
    return first;
}

void CDirectoryMapPage::onAdd() {
    // Checked before the dialog opens, so that nobody types a mapping that cannot be stored.
    if (MappingCount(GlobalSettings()) >= kListCapacity) {
        ShowMessage("В списке уже " + std::to_string(kListCapacity) +
                        " отображений каталогов, больше ZAQ не вмещает. Удалите ненужное "
                        "отображение, чтобы добавить новое.",
                    ProgramName(), MessageIcon::Warning, MessageButtons::Ok,
                    MessageOwner::MainWindow);
        return;
    }
    CEditMappingDialog dialog(CEditMappingDialog::Mode::Add, -1, this);
    // The dialog has already written the settings when it returns Accepted; a cancelled one leaves
    // the table and its selection alone.
    if (dialog.exec() == QDialog::Accepted) {
        fillList();
    }
}

void CDirectoryMapPage::onChange() {
    const int row = firstSelectedRow();
    if (row < 0) {
        Inform("Отображение не выбрано: изменять нечего.");
        return;
    }
    CEditMappingDialog dialog(CEditMappingDialog::Mode::Change, row, this);
    if (dialog.exec() == QDialog::Accepted) {
        fillList();
    }
}

void CDirectoryMapPage::onRemove() {
    Settings& settings = GlobalSettings();
    const int row = firstSelectedRow();
    // The row must also exist in the settings, since it is used below as an index there.
    if (row < 0 || static_cast<std::size_t>(row) >= MappingCount(settings)) {
        Inform("Отображение не выбрано: удалять нечего.");
        return;
    }
    if (ShowMessage("Вы действительно хотите\r\nудалить отображение?", ProgramName(),
                    MessageIcon::Question, MessageButtons::YesNo,
                    MessageOwner::MainWindow) != MessageAnswer::Yes) {
        return;
    }
    DeleteMapping(settings, static_cast<std::size_t>(row));
    // Only this row is taken out instead of refilling. The rows below move up by one, so after
    // removing row 1 of three the former row 2 becomes row 1, in step with the settings.
    m_list->removeRow(row);
    Inform("Отображение удалено");
}

}  // namespace zaq
