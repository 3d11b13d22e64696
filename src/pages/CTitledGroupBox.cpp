#include "pages/CTitledGroupBox.h"

#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <algorithm>

namespace zaq {

CTitledGroupBox::CTitledGroupBox(const QString& title, QWidget* parent)
    : QGroupBox(title, parent) {}

QSize CTitledGroupBox::minimumSizeHint() const {
    // The style places the title with its margins in a box of any width; measured in a wide
    // box with the title at the left, the margin on its left is kept on its right too.
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    option.textAlignment = Qt::AlignLeft;
    const int wide = 4 * (fontMetrics().horizontalAdvance(title()) + fontMetrics().height());
    option.rect = QRect(0, 0, wide, height());
    const QRect label =
        style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, this);
    const int titleWidth =
        std::max(label.width(), fontMetrics().horizontalAdvance(title())) + 2 * label.left();
    QSize size = QWidget::minimumSizeHint();
    size.setWidth(std::max(size.width(), titleWidth));
    size.setHeight(std::max(size.height(), QGroupBox::minimumSizeHint().height()));
    return size;
}

}  // namespace zaq
