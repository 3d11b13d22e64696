#include "app/CResultView.h"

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

QString CResultView::reportText() const {
    // The raw text keeps non-breaking spaces, which toPlainText() would turn into blanks.
    QString text = document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

}  // namespace zaq
