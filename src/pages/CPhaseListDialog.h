#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;

// The phases of one set, ticked in ZAQ's phase table. "Запомнить" stores the ticked names in
// table order into the set's selection in Settings; a set without a list stores nothing.
//
// Controls by object name: list "phases" (1055), "remember" (1), "cancel" (2).
class CPhaseListDialog : public QDialog {
    Q_OBJECT

public:
    // set is a PhaseSet number.
    explicit CPhaseListDialog(int set, QWidget* parent = nullptr);

    void accept() override;

private:
    int m_set;
    QListWidget* m_phases = nullptr;
    QPushButton* m_remember = nullptr;
    QPushButton* m_cancel = nullptr;
};
