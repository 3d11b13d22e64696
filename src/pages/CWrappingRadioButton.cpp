/*
 * Draws a radio button with its caption wrapped to the button's width and reports the matching
 * height to layouts. heightForWidth() and paintEvent() use the same flags and the same text width,
 * the button's width less overhead(), so the lines painted are the lines measured; a change to one
 * must be made in the other.
 */
#include "pages/CWrappingRadioButton.h"

#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>

namespace zaq {

namespace {

constexpr int kTextFlags = Qt::TextWordWrap | Qt::TextShowMnemonic;

}  // namespace

CWrappingRadioButton::CWrappingRadioButton(const QString& caption, QWidget* parent)
    : QRadioButton(caption, parent) {
    // Narrower than the caption on one line, down to the minimum size hint.
    QSizePolicy policy = sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int CWrappingRadioButton::heightForWidth(int width) const {
    QStyleOptionButton option;
    initStyleOption(&option);
    const QSize lines =
        fontMetrics()
            .boundingRect(QRect(0, 0, std::max(1, width - overhead()), 1 << 20), kTextFlags, text())
            .size();
    // The style turns the size of the wrapped text into that of the whole button.
    return style()->sizeFromContents(QStyle::CT_RadioButton, &option, lines, this).height();
}

QSize CWrappingRadioButton::minimumSizeHint() const {
    int widest = 0;
    // The widest word sets the minimum: words of 40, 65 and 30 pixels with an overhead of 20 give
    // 85.
    for (const QString& word : text().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        widest = std::max(widest, fontMetrics().horizontalAdvance(word));
    }
    const int width = widest + overhead();
    return QSize(width, heightForWidth(width));
}

void CWrappingRadioButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    // With its text emptied, the option makes the style draw the button without a caption; the
    // wrapped caption is painted separately below.
    option.text.clear();
    painter.drawControl(QStyle::CE_RadioButton, option);
    QRect lines = style()->subElementRect(QStyle::SE_RadioButtonContents, &option, this);
    // The style's rectangle gives the position, but its width is replaced by the one
    // heightForWidth() measured with.
    lines.setWidth(std::max(1, width() - overhead()));
    painter.drawItemText(lines, Qt::AlignLeft | Qt::AlignVCenter | kTextFlags, palette(),
                         isEnabled(), caption, QPalette::WindowText);
}

int CWrappingRadioButton::overhead() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    // For contents of zero size, the width returned is just what the style adds.
    return style()->sizeFromContents(QStyle::CT_RadioButton, &option, QSize(0, 0), this).width();
}

}  // namespace zaq
