#pragma once

#include <QDialog>
#include <QIcon>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <vector>

class QScrollArea;

namespace zaq {

class CMultiLineButton;
class CResultView;
class CSettingsPage;
class CTabControl;

// The one top-level window: the tab control with the settings pages on the left, the check
// button and the two result-view buttons in the middle, the result pane on the right. It opens
// collapsed, cut off just before the pane, and widens to show the pane when a check runs.
//
// The window never reaches past its screen's available area: an expanded window too wide for
// it takes the width from the result pane, and what still does not fit scrolls inside the
// window, so that its title bar and close box can always be reached.
//
// Controls by object name: "tabs", "check", "writeResults", "closeView", "results"; they lie
// in the scroll area "scroller".
class CMainDialog : public QDialog {
    Q_OBJECT

public:
    explicit CMainDialog(QWidget* parent = nullptr);
    ~CMainDialog() override;

    // Initialisation runs once, just before the window is first shown: collapse, switches,
    // pages (the first loads the settings), then the checks the command line asked for.
    void setVisible(bool visible) override;

    // The window's parts as the tests look at them; the window itself does not call these.
    CTabControl* tabControl() const { return m_tabControl; }
    CResultView* resultView() const { return m_resultView; }
    CSettingsPage* page(int index) const;
    int pageCount() const { return static_cast<int>(m_pages.size()); }
    // The geometry of the dialog template in pixels of the dialog font.
    QSize fullSize() const { return m_fullSize; }

    QSize collapsedSize() const;

    // The handlers of the three buttons.
    void checkDatabase();
    void writeResults();
    void closeResultView();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void initialise();
    void recordRectangles();
    void resizeWindow(const QSize& size);
    void centre();
    QRect availableArea() const;
    QMargins frameMarginsOnScreen() const;
    void createPages();
    void moveTab(int step);

    // Recorded at initialisation and when the view is closed: the template's geometry, which
    // the screen may cut down.
    QSize m_windowSize;
    QRect m_paneRect;
    QSize m_fullSize;
    QRect m_templatePane;
    // What resizeWindow was last asked for, before the screen cut it down.
    QSize m_wantedSize;
    bool m_frameSeen = false;

    std::vector<CSettingsPage*> m_pages;
    QScrollArea* m_scroller = nullptr;
    QWidget* m_content = nullptr;
    CResultView* m_resultView = nullptr;
    CTabControl* m_tabControl = nullptr;
    CMultiLineButton* m_checkButton = nullptr;
    CMultiLineButton* m_writeButton = nullptr;
    CMultiLineButton* m_closeViewButton = nullptr;
    QIcon m_icon;
    bool m_initialised = false;
};

}  // namespace zaq
