/*
 * Gives a horizontal header word-wrapped captions and a height that follows them.
 * sectionSizeFromContents() adds the extra lines of one caption, sizeHint() takes the tallest
 * visible section, and each section resize asks for a new layout, so narrowing one column can make
 * the whole header taller.
 */
#include "pages/CWrappingHeaderView.h"

#include <QFontMetrics>
#include <QStyle>
#include <algorithm>

namespace zaq {

CWrappingHeaderView::CWrappingHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter |
                        Qt::Alignment::fromInt(Qt::TextWordWrap));
    setTextElideMode(Qt::ElideNone);
    // A section's width decides its lines; the view places its rows below the new height.
    connect(this, &QHeaderView::sectionResized, this, [this] {
        updateGeometry();
        emit geometriesChanged();
    });
}

QSize CWrappingHeaderView::sizeHint() const {
    // Not cached as the base class does: the height follows the sections' widths.
    QSize hint = QHeaderView::sizeHint();
    int height = 0;
    for (int i = 0; i < count(); ++i) {
        // A hidden section has size 0, so its caption would be wrapped to a width of one pixel and
        // stretch the header.
        if (!isSectionHidden(i)) {
            height = std::max(height, sectionSizeFromContents(i).height());
        }
    }
    hint.setHeight(std::max(hint.height(), height));
    return hint;
}

QSize CWrappingHeaderView::sectionSizeFromContents(int logicalIndex) const {
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    const QString text =
        model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    if (text.isEmpty()) {
        return size;
    }
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    // At least one pixel, since a section narrower than its two margins would give a negative
    // width.
    const int room = std::max(1, sectionSize(logicalIndex) - 2 * margin);
    const QFontMetrics metrics(font());
    // The rectangle is far taller than a caption needs, so only its width limits the text.
    const int lines =
        metrics.boundingRect(QRect(0, 0, room, 1 << 20), Qt::TextWordWrap, text).height();
    // The base size already counts one line, so only the rest is added: with lines of 16 pixels, a
    // caption 48 high adds 32.
    size.rheight() += std::max(0, lines - metrics.height());
    return size;
}

}  // namespace zaq
