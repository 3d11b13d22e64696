#include "app/CTabControl.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStyleOptionTab>
#include <QStyleOptionTabWidgetFrame>
#include <algorithm>
#include <cmath>

namespace zaq {

namespace {

constexpr int kMargin = 2;             // between the control's edge and the tabs
constexpr int kSelectedRaise = 2;      // the selected tab stands out of its row
constexpr int kTextPadding = 3;        // above and below a caption
constexpr int kTextHPadding = 6;       // left and right of a caption
constexpr int kLeastTextHPadding = 2;  // the same, for a caption that needs the room

}  // namespace

CTabControl::CTabControl(QWidget* parent) : QWidget(parent) {
    // Not ClickFocus: the pages are its children, and a click on a page's background would
    // otherwise take the focus from the control the operator was typing in. A click on a tab
    // takes it (mousePressEvent), as on Windows.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_MouseNoMask);
}

int CTabControl::addTab(const QString& caption, QWidget* page, QPoint offset) {
    m_tabs.push_back(Tab{caption, page, offset, 0, {}});
    if (page) {
        page->setParent(this);
    }
    if (m_current < 0) {
        m_current = 0;
    }
    layoutTabs();
    return count() - 1;
}

QWidget* CTabControl::page(int index) const {
    return index >= 0 && index < count() ? m_tabs[static_cast<size_t>(index)].page : nullptr;
}

QString CTabControl::caption(int index) const {
    return index >= 0 && index < count() ? m_tabs[static_cast<size_t>(index)].caption : QString();
}

void CTabControl::setCurrentIndex(int index) {
    if (index < 0 || index >= count() || index == m_current) {
        return;
    }
    emit currentAboutToChange(m_current);
    m_current = index;
    layoutTabs();
    update();
    emit currentChanged(m_current);
}

QRect CTabControl::tabRect(int index) const {
    return index >= 0 && index < count() ? m_tabs[static_cast<size_t>(index)].rect : QRect();
}

QRect CTabControl::pageArea() const {
    const int top = kMargin + kSelectedRaise + m_rowCount * tabHeight();
    return QRect(0, top, width(), std::max(0, height() - top));
}

int CTabControl::tabHeight() const {
    // As tall as Windows draws them, 3 pixels above and below the text. The style's own spacing
    // makes five rows take so much of the window's fixed height that the pages are cut off.
    return fontMetrics().height() + 2 * kTextPadding;
}

int CTabControl::textSpace() const {
    // Windows' padding. The style's own is about twice as wide, which needs a fifth row for
    // the eight tabs and leaves the tallest pages too little room below them.
    return 2 * kTextHPadding;
}

int CTabControl::textWidth(const QString& caption) const {
    // Rounded up: the eliding below measures the caption to the fraction of a pixel.
    return static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(caption)));
}

int CTabControl::tabWidth(const QString& caption) const {
    // A caption wider than the control is cut to it.
    return std::min(std::max(1, width()), textWidth(caption) + textSpace());
}

int CTabControl::textRoom(const Tab& tab) const {
    // A caption too wide for the usual padding keeps its font and takes the padding it needs.
    const int room = tab.rect.width() - textSpace();
    return std::max(room,
                    std::min(textWidth(tab.caption), tab.rect.width() - 2 * kLeastTextHPadding));
}

void CTabControl::layoutTabs() {
    // Rows in tab order, each filled as far as the width allows. A tab too wide for the
    // space between the margins has a row of its own and takes the margins too.
    const int right = width() - kMargin;
    int row = 0;
    int x = kMargin;
    for (Tab& tab : m_tabs) {
        const int w = tabWidth(tab.caption);
        const bool alone = w > right - kMargin;
        if (x > kMargin && (alone || x + w > right)) {
            ++row;
            x = kMargin;
        }
        tab.row = row;
        tab.rect = QRect(alone ? (width() - w) / 2 : x, 0, w, tabHeight());
        x = alone ? right : x + w;
    }
    m_rowCount = m_tabs.empty() ? 0 : row + 1;

    // The selected tab's row moves next to the pages; the rows keep their cyclic order.
    const int selectedRow = m_current >= 0 ? m_tabs[static_cast<size_t>(m_current)].row : 0;
    const int bottom = kMargin + kSelectedRaise + (m_rowCount - 1) * tabHeight();
    for (Tab& tab : m_tabs) {
        const int fromBottom = (tab.row - selectedRow + m_rowCount) % std::max(1, m_rowCount);
        tab.rect.moveTop(bottom - fromBottom * tabHeight());
    }

    for (const Tab& tab : m_tabs) {
        placePage(tab);
    }
}

void CTabControl::placePage(const Tab& tab) const {
    if (!tab.page) {
        return;
    }
    const QRect inner = pageArea().adjusted(kMargin, kMargin, -kMargin, -kMargin);
    const QSize own = tab.page->sizeHint();
    const QSize size = own.isValid() ? own.boundedTo(inner.size()) : inner.size();
    QPoint at = inner.topLeft() + tab.offset;
    at.setX(std::max(inner.left(), std::min(at.x(), inner.right() + 1 - size.width())));
    at.setY(std::max(inner.top(), std::min(at.y(), inner.bottom() + 1 - size.height())));
    tab.page->setGeometry(QRect(at, size));
}

int CTabControl::tabAt(const QPoint& point) const {
    if (m_current >= 0 && m_tabs[static_cast<size_t>(m_current)]
                              .rect.adjusted(-kSelectedRaise, -kSelectedRaise, kSelectedRaise, 0)
                              .contains(point)) {
        return m_current;
    }
    for (int i = 0; i < count(); ++i) {
        if (m_tabs[static_cast<size_t>(i)].rect.contains(point)) {
            return i;
        }
    }
    return -1;
}

QString CTabControl::shownCaption(int index) const {
    const Tab& tab = m_tabs[static_cast<size_t>(index)];
    return fontMetrics().elidedText(tab.caption, Qt::ElideRight, textRoom(tab));
}

void CTabControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);

    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    frame.rect = pageArea();
    frame.shape = QTabBar::RoundedNorth;
    frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &painter, this);

    // The selected tab last, so that it lies over its neighbours.
    auto draw = [&](int i) {
        const Tab& tab = m_tabs[static_cast<size_t>(i)];
        const bool selected = i == m_current;
        QStyleOptionTab option;
        option.initFrom(this);
        option.shape = QTabBar::RoundedNorth;
        // A tab as wide as the control keeps its sides inside it when raised.
        option.rect = selected
                          ? tab.rect.adjusted(-kSelectedRaise, -kSelectedRaise, kSelectedRaise, 1)
                                .intersected(rect())
                          : tab.rect;
        option.fontMetrics = fontMetrics();
        option.text = shownCaption(i);
        option.row = tab.row;
        const bool first = i == 0 || m_tabs[static_cast<size_t>(i - 1)].row != tab.row;
        const bool last = i == count() - 1 || m_tabs[static_cast<size_t>(i + 1)].row != tab.row;
        option.position = first && last ? QStyleOptionTab::OnlyOneTab
                          : first       ? QStyleOptionTab::Beginning
                          : last        ? QStyleOptionTab::End
                                        : QStyleOptionTab::Middle;
        option.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        if (selected) {
            option.state |= QStyle::State_Selected;
            if (hasFocus()) {
                option.state |= QStyle::State_HasFocus;
            }
        }
        // Some styles fill a selected tab well below its rectangle, over the page.
        painter.save();
        painter.setClipRect(option.rect);
        style()->drawControl(QStyle::CE_TabBarTabShape, &option, &painter, this);
        // The caption is drawn here: the style's own label keeps its wider padding clear and
        // would cut the ends of a caption that fits this control's padding.
        const int padding = (tab.rect.width() - textRoom(tab)) / 2;
        const QRect text = tab.rect.adjusted(padding, 0, -padding, 0);
        style()->drawItemText(&painter, text, Qt::AlignCenter | Qt::TextShowMnemonic,
                              option.palette, option.state & QStyle::State_Enabled, option.text,
                              QPalette::WindowText);
        if (option.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(option);
            // Drawn also after a click: styles that mark the focus only once the keyboard has
            // moved it would leave the strip focused without a sign, and its arrows and Esc
            // would surprise the operator.
            focus.state |= QStyle::State_KeyboardFocusChange;
            focus.rect =
                tab.rect.adjusted(kSelectedRaise, kSelectedRaise, -kSelectedRaise, -kSelectedRaise);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
        }
        painter.restore();
    };
    for (int i = 0; i < count(); ++i) {
        if (i != m_current) {
            draw(i);
        }
    }
    if (m_current >= 0) {
        draw(m_current);
    }
}

void CTabControl::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int index = tabAt(event->position().toPoint());
    if (index >= 0) {
        setFocus(Qt::MouseFocusReason);
        setCurrentIndex(index);
    }
}

void CTabControl::keyPressEvent(QKeyEvent* event) {
    // Arrows move the selection without wrapping, as on the original tab control.
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            setCurrentIndex(m_current - 1);
            return;
        case Qt::Key_Right:
        case Qt::Key_Down:
            setCurrentIndex(m_current + 1);
            return;
        case Qt::Key_Home:
            setCurrentIndex(0);
            return;
        case Qt::Key_End:
            setCurrentIndex(count() - 1);
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

void CTabControl::focusInEvent(QFocusEvent* event) {
    update();
    QWidget::focusInEvent(event);
}

void CTabControl::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

void CTabControl::resizeEvent(QResizeEvent*) {
    layoutTabs();
}

void CTabControl::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        layoutTabs();
    }
    QWidget::changeEvent(event);
}

}  // namespace zaq
