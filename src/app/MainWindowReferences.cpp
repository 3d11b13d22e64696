/*
 * Keeps each widget in a function-local static QPointer, made at first use, that owns nothing;
 * publishing again replaces the earlier pointer, and publishing null clears it.
 */
#include "app/MainWindowReferences.h"

#include <QPointer>
#include <QWidget>

#include "app/CResultView.h"

namespace zaq {

namespace {

QPointer<QWidget>& MainWindow() {
    static QPointer<QWidget> window;
    return window;
}

QPointer<CResultView>& ResultView() {
    static QPointer<CResultView> view;
    return view;
}

}  // namespace

void PublishMainWindow(QWidget* window) {
    MainWindow() = window;
}

void PublishResultView(CResultView* view) {
    ResultView() = view;
}

QWidget* PublishedMainWindow() {
    return MainWindow().data();
}

CResultView* PublishedResultView() {
    return ResultView().data();
}

}  // namespace zaq
