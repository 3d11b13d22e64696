#pragma once

class QWidget;

namespace zaq {

class CResultView;

// The main window and its result pane, published by the window for the report sink and for
// boxes owned by the main window. Both go back to null when their widgets are destroyed.
void PublishMainWindow(QWidget* window);
void PublishResultView(CResultView* view);
QWidget* PublishedMainWindow();
CResultView* PublishedResultView();

}  // namespace zaq
