#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;

namespace zaq {

// An edit for a path with its "..." button on the right, as every path field of the pages
// and their dialogs has it. The edit takes the name given, the button that name with
// "Browse" appended; the owner labels the edit and decides what the button chooses. A text
// set by the program is shown from its start.
class CPathEdit : public QWidget {
    Q_OBJECT

public:
    CPathEdit(const QString& name, QWidget* parent);

    QLineEdit* edit() const { return m_edit; }
    QPushButton* browseButton() const { return m_browse; }

    // The gap between edit and button; by default the style's, as in the layout around it.
    void setSpacing(int spacing);

signals:
    void browseClicked();

private:
    QLineEdit* m_edit = nullptr;
    QPushButton* m_browse = nullptr;
    bool m_operatorEdit = false;
};

}  // namespace zaq
