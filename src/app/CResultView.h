#pragma once

#include <QPlainTextEdit>
#include <QString>

class QKeyEvent;

namespace zaq {

// The result pane: read-only, no wrapping, and the structure check's report sink.
class CResultView : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit CResultView(QWidget* parent = nullptr);

    // Appends, brings the last line into view and repaints the window at once: the check
    // holds the GUI thread, so nothing would be drawn otherwise.
    void appendLog(const QString& text);

    // The whole text with LF line breaks, exactly as shown.
    QString reportText() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace zaq
