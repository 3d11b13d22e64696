#include "app/CResultView.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

namespace zaq {

CResultView::CResultView(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUndoRedoEnabled(false);
    // A read-only pane shows no cursor: the frame tells that the keys go to it. (A style
    // sheet names a class in a namespace with "--" for "::".)
    setStyleSheet(
        QStringLiteral("zaq--CResultView:focus { border: 1px dotted palette(highlight); }"));
}

void CResultView::appendLog(const QString& text) {
    // CR LF, LF and a lone CR each become one line break in the document.
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    window()->repaint();
}

void CResultView::keyPressEvent(QKeyEvent* event) {
    // Without a cursor Qt's read-only pane ignores these; a Windows edit goes to the start
    // and to the end of its text.
    if (event->matches(QKeySequence::MoveToStartOfDocument)) {
        verticalScrollBar()->setValue(verticalScrollBar()->minimum());
        horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
        return;
    }
    if (event->matches(QKeySequence::MoveToEndOfDocument)) {
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

QString CResultView::reportText() const {
    // The raw text keeps non-breaking spaces, which toPlainText() would turn into blanks.
    QString text = document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

}  // namespace zaq
