#pragma once

#include <QFileDialog>

class QShowEvent;

namespace zaq {

// Qt's own file dialog (the same on every desktop and under the tests), in the details view
// with Russian sizes, types and dates, and opened large enough to read them.
class CFileDialog : public QFileDialog {
    Q_OBJECT

public:
    CFileDialog(QWidget* parent, const QString& caption);

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_sized = false;
};

}  // namespace zaq
