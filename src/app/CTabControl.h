#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>
#include <vector>

namespace zaq {

// A tab control whose tabs run in several rows, as wide as their captions; the row of the
// selected tab sits next to the pages, the others above it. Each tab carries its page, a
// child of the control placed below the rows. The control only reports selection changes;
// its owner hides and shows the pages.
class CTabControl : public QWidget {
    Q_OBJECT

public:
    explicit CTabControl(QWidget* parent = nullptr);

    // The page becomes a child of the control, placed below the rows of tabs at offset from
    // the page area's top-left corner. It keeps its own size (its size hint) as long as that
    // fits the area; a page too large for it is moved back in, then cut to it.
    int addTab(const QString& caption, QWidget* page, QPoint offset = QPoint());

    int count() const { return static_cast<int>(m_tabs.size()); }
    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);
    QWidget* page(int index) const;
    // The caption as the tab draws it, in the control's font: whole, or cut with an ellipsis
    // when it is wider than the control.
    QString shownCaption(int index) const;
    // In the control's coordinates.
    QRect pageArea() const;

    // The tabs as the tests look at them; the control itself does not call these.
    QString caption(int index) const;
    int rowCount() const { return m_rowCount; }
    // In the control's coordinates.
    QRect tabRect(int index) const;

signals:
    void currentAboutToChange(int index);
    void currentChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Tab {
        QString caption;
        QWidget* page = nullptr;
        QPoint offset;
        int row = 0;
        QRect rect;
    };

    void layoutTabs();
    void placePage(const Tab& tab) const;
    int tabAt(const QPoint& point) const;
    int textWidth(const QString& caption) const;
    int tabWidth(const QString& caption) const;
    int textRoom(const Tab& tab) const;
    int tabHeight() const;
    int textSpace() const;

    std::vector<Tab> m_tabs;
    int m_current = -1;
    int m_rowCount = 0;
};

}  // namespace zaq
