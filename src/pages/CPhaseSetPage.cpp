/*
 * Lets the operator pick one of four phase sets and open the tick list of the first three. The set
 * number ties the parts together: it is the button's id in the group, its row in the grid, its
 * index in m_sets and the value kept in activePhaseSet. A click carries the number into Settings,
 * and initialise() goes the other way, from Settings to the checked button. Only clicks are
 * stored, so filling the page writes nothing back.
 */
#include "pages/CPhaseSetPage.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include "pages/CPhaseListDialog.h"
#include "pages/DialogFields.h"
#include "pages/RadioTabStop.h"
#include "settings/PhaseSet.h"
#include "settings/Settings.h"

namespace zaq {

namespace {

// In the order of the set numbers 0 to 3.
constexpr const char* kRadioNames[] = {"teleseismic", "regional", "local", "full"};

}  // namespace

CPhaseSetPage::CPhaseSetPage(QWidget* parent) : CSettingsPage(parent) {
    setTemplateSize(118, 102);
    QGroupBox* frame = makeFrame();
    auto* grid = new QGridLayout(frame);
    const QSize browseSize = DialogUnits(this, 19, 16);

    // The four buttons come first in the tab order and make one group, then the "..."
    // buttons beside them.
    m_group = new QButtonGroup(this);
    for (std::size_t set = 0; set < kSets; ++set) {
        const int number = static_cast<int>(set);
        auto* radio =
            new QRadioButton(QString::fromUtf8(PhaseSetName(static_cast<PhaseSet>(number))), frame);
        radio->setObjectName(QString::fromLatin1(kRadioNames[set]));
        m_group->addButton(radio, number);
        m_sets[set] = radio;
        grid->addWidget(radio, number, 0);
    }
    for (std::size_t set = 0; set < kListedSets; ++set) {
        const int number = static_cast<int>(set);
        auto* list = new QPushButton(QStringLiteral("..."), frame);
        list->setObjectName(QString::fromLatin1(kRadioNames[set]) + QStringLiteral("List"));
        list->setFixedSize(browseSize);
        m_lists[set] = list;
        grid->addWidget(list, number, 1);
        // The number is captured by value because the loop is long over when the click comes. The
        // result of exec() is not needed: the dialog stores its own changes when accepted.
        connect(list, &QPushButton::clicked, this, [this, number] {
            CPhaseListDialog dialog(static_cast<PhaseSet>(number), this);
            dialog.exec();
        });
    }
    KeepTabStopOnSelected(m_group->buttons());
    // Row 4 is empty and takes the spare height, which keeps the save button in row 5 at the
    // bottom.
    grid->setRowStretch(static_cast<int>(kSets), 1);
    grid->addWidget(makeSaveButton(frame), static_cast<int>(kSets) + 1, 0, 1, 2, Qt::AlignHCenter);

    connect(m_group, &QButtonGroup::idClicked, this,
            [](int id) { GlobalSettings().activePhaseSet = static_cast<std::int16_t>(id); });
}

void CPhaseSetPage::initialise() {
    const int active = GlobalSettings().activePhaseSet;
    // Checked before the cast, as a negative number would turn into a huge index.
    if (active >= 0 && active < static_cast<int>(kSets)) {
        m_sets[static_cast<std::size_t>(active)]->setChecked(true);
    }
}

}  // namespace zaq
