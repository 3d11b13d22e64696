#pragma once

#include <QDialog>
#include <QIcon>
#include <QRect>
#include <QSize>
#include <vector>

namespace zaq {

class CMultiLineButton;
class CResultView;
class CSettingsPage;
class CTabControl;

// The one top-level window: the tab control with the settings pages on the left, the check
// button and the two result-view buttons in the middle, the result pane on the right. It opens
// collapsed, cut off just before the pane, and widens to show the pane when a check runs.
//
// Controls by object name: "tabs", "check", "writeResults", "closeView", "results".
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

private:
    void initialise();
    void recordRectangles();
    void resizeWindow(const QSize& size);
    void centre();
    void createPages();
    void moveTab(int step);

    // Recorded at initialisation and when the view is closed.
    QSize m_windowSize;
    QRect m_paneRect;
    QSize m_fullSize;

    std::vector<CSettingsPage*> m_pages;
    CResultView* m_resultView = nullptr;
    CTabControl* m_tabControl = nullptr;
    CMultiLineButton* m_checkButton = nullptr;
    CMultiLineButton* m_writeButton = nullptr;
    CMultiLineButton* m_closeViewButton = nullptr;
    QIcon m_icon;
    bool m_initialised = false;
};

}  // namespace zaq
