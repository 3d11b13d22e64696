/*
 * Fills each line with as many words as fit, starting again from m_caption on every resize or font
 * change, so old breaks never carry over.
 */
#include "app/CMultiLineButton.h"

#include <QEvent>
#include <QFontMetrics>
#include <QStringList>

namespace zaq {

namespace {

constexpr int kTextMargin = 4;

}  // namespace

CMultiLineButton::CMultiLineButton(const QString& caption, QWidget* parent)
    : QPushButton(caption, parent), m_caption(caption) {
    // The widget has no laid-out width yet; the resize it gets before it is shown breaks the
    // caption again.
    breakCaption();
}

void CMultiLineButton::resizeEvent(QResizeEvent* event) {
    breakCaption();
    QPushButton::resizeEvent(event);
}

void CMultiLineButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        breakCaption();
    }
    QPushButton::changeEvent(event);
}

void CMultiLineButton::breakCaption() {
    const QFontMetrics metrics(font());
    const int available = width() - 2 * kTextMargin;
    QStringList lines;
    QString line;
    for (const QString& word : m_caption.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        // An empty line takes its word unmeasured, so a word wider than the button stays whole. At
        // width 58, 50 pixels are available: two words of 30 go on two lines.
        if (!line.isEmpty() && metrics.horizontalAdvance(longer) > available) {
            lines << line;
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.isEmpty()) {
        lines << line;
    }
    const QString text = lines.join(QLatin1Char('\n'));
    if (text != QPushButton::text()) {
        setText(text);
    }
}

}  // namespace zaq
