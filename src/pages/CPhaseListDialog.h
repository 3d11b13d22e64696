#pragma once

#include <QDialog>

#include "settings/PhaseSet.h"

class QListWidget;
class QPushButton;

namespace zaq {

// The phases of one set, ticked in ZAQ's phase table. "Запомнить" stores the ticked names in
// table order into the set's selection in Settings; a set without a list stores nothing.
//
// Controls by object name: list "phases", "remember", "cancel".
class CPhaseListDialog : public QDialog {
    Q_OBJECT

public:
    // set is a PhaseSet number.
    explicit CPhaseListDialog(PhaseSet set, QWidget* parent = nullptr);

    void accept() override;

private:
    PhaseSet m_set;
    QListWidget* m_phases = nullptr;
    QPushButton* m_remember = nullptr;
    QPushButton* m_cancel = nullptr;
};

}  // namespace zaq
