#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace zaq {

class CPathEdit;

// "Добавление годографа": the name and directory of a new curve. On OK it appends the curve
// to the list in Settings; a name or path too long for its field is refused, not cut.
//
// Controls by object name: edits "name" and "directory" with "directoryBrowse"; "ok", "cancel".
class CAddCurveDialog : public QDialog {
    Q_OBJECT

public:
    explicit CAddCurveDialog(QWidget* parent = nullptr);

    void accept() override;

private:
    QLineEdit* m_name = nullptr;
    CPathEdit* m_directory = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

}  // namespace zaq
