#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace zaq {

class CPathEdit;

// "Редактирование отображения каталогов": adds a mapping, or changes the local directory of
// the mapping in a given row. It writes into Settings only on OK; a name or directory too long
// for its field is refused, not cut.
//
// Controls by object name: edits "databaseDirectory" and "localDirectory" with
// "localDirectoryBrowse"; "ok", "cancel".
class CEditMappingDialog : public QDialog {
    Q_OBJECT

public:
    enum class Mode { Add, Change };

    // row counts from 0 and matters only for Change.
    CEditMappingDialog(Mode mode, int row, QWidget* parent = nullptr);

    void accept() override;

private:
    Mode m_mode;
    int m_row;
    QPushButton* m_ok = nullptr;
    QLineEdit* m_databaseDirectory = nullptr;
    CPathEdit* m_localDirectory = nullptr;
    QPushButton* m_cancel = nullptr;
};

}  // namespace zaq
