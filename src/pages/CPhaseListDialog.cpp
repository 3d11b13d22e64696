/*
 * Shows the phase table as a checkable list for one phase set and writes the ticks back when the
 * operator confirms. The constructor parses the set's stored selection into one tick per table
 * entry and gives every entry a row; accept() reads the rows back by the same index and builds the
 * text anew. Settings change only in accept(), so cancelling leaves the selection as it was.
 */
#include "pages/CPhaseListDialog.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "pages/DialogFields.h"
#include "settings/PhaseNames.h"
#include "settings/PhaseSet.h"
#include "settings/Settings.h"

namespace zaq {

CPhaseListDialog::CPhaseListDialog(PhaseSet set, QWidget* parent) : QDialog(parent), m_set(set) {
    // CustomizeWindowHint drops the default title bar controls and WindowTitleHint brings back the
    // title alone, so the bar offers no close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Null for a set without a list: the dialog then gets no title and starts with nothing ticked.
    FixedText<512>* selection = PhaseSelection(GlobalSettings(), m_set);
    if (selection) {
        setWindowTitle(QString::fromUtf8(PhaseSetName(m_set)));
    }

    // Names run down in columns and the list scrolls sideways.
    m_phases = new QListWidget(this);
    m_phases->setObjectName(QStringLiteral("phases"));
    m_phases->setViewMode(QListView::ListMode);
    m_phases->setFlow(QListView::TopToBottom);
    m_phases->setWrapping(true);
    m_phases->setResizeMode(QListView::Adjust);
    m_phases->setWordWrap(false);
    // The rows must stay in table order, since accept() takes row i for phase i.
    m_phases->setSortingEnabled(false);
    m_phases->setFixedSize(DialogUnits(this, 66, 132));

    const PhaseTicks ticks = selection ? ParsePhaseSelection(selection->view()) : PhaseTicks{};
    for (std::size_t i = 0; i < kPhaseCount; ++i) {
        auto* item = new QListWidgetItem(
            QString::fromLatin1(kPhaseNames[i].data(), kPhaseNames[i].size()), m_phases);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(ticks[i] ? Qt::Checked : Qt::Unchecked);
    }

    m_remember = new QPushButton(QStringLiteral("Запомнить"), this);
    m_remember->setObjectName(QStringLiteral("remember"));
    m_remember->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Отмена"), this);
    m_cancel->setObjectName(QStringLiteral("cancel"));

    auto* row = new QHBoxLayout(this);
    row->addWidget(m_phases);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_remember);
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    row->addLayout(buttons);
    // The list takes all but 9 of the template's 141 units of height.
    SetTemplateSpacing(row, this, 4);
    TakeTemplateSize(this, 128, 141);

    connect(m_remember, &QPushButton::clicked, this, &CPhaseListDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CPhaseListDialog::reject);
}

void CPhaseListDialog::accept() {
    if (FixedText<512>* selection = PhaseSelection(GlobalSettings(), m_set)) {
        PhaseTicks ticks{};
        for (std::size_t i = 0; i < kPhaseCount; ++i) {
            ticks[i] = m_phases->item(static_cast<int>(i))->checkState() == Qt::Checked;
        }
        // The text is built from the ticks alone, so anything in the old selection that did not
        // parse into a tick is gone after this.
        selection->assign(BuildPhaseSelection(ticks));
    }
    QDialog::accept();
}

}  // namespace zaq
