#include "app/CFileDialog.h"

#include <QDate>
#include <QDateTime>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLocale>
#include <QScreen>
#include <QShowEvent>
#include <QSplitter>
#include <QStyle>
#include <QTime>
#include <QTreeView>
#include <algorithm>
#include <array>

#include "app/CFileListModel.h"

namespace zaq {

namespace {

constexpr int kNameCharacters = 40;
constexpr int kShortestNameCharacters = 16;
constexpr int kLines = 30;

}  // namespace

CFileDialog::CFileDialog(QWidget* parent, const QString& caption) : QFileDialog(parent, caption) {
    setOption(QFileDialog::DontUseNativeDialog);
    setProxyModel(new CFileListModel(this));
    setViewMode(QFileDialog::Detail);
    // Width the dialog gains goes to the list, not to the places beside it.
    if (auto* splitter = findChild<QSplitter*>(QStringLiteral("splitter"))) {
        splitter->setStretchFactor(0, 0);
        splitter->setStretchFactor(1, 1);
    }
}

void CFileDialog::showEvent(QShowEvent* event) {
    QFileDialog::showEvent(event);
    auto* view = findChild<QTreeView*>(QStringLiteral("treeView"));
    if (m_sized || !view) {
        return;
    }
    m_sized = true;
    // Qt's size cuts the type and the date. The columns take a name of 40 characters and
    // the widest size, type and date; the list is widened to them (the dialog is laid out
    // by now, as it is about to appear) and 30 lines high, within the screen.
    const QFontMetrics metrics(view->font());
    const int padding = 3 * metrics.averageCharWidth();
    const QDateTime widestDate(QDate(2000, 12, 28), QTime(23, 58));
    std::array<int, 4> widths = {
        kNameCharacters * metrics.averageCharWidth(),
        metrics.horizontalAdvance(CFileListModel::SizeText(1023 * 1024 - 1)) + padding,
        metrics.horizontalAdvance(QStringLiteral("Исполняемый файл ELF")) + padding,
        metrics.horizontalAdvance(QLocale().toString(widestDate, QLocale::ShortFormat)) + padding,
    };
    int needed = 0;
    for (int width : widths) {
        needed += width;
    }
    QSize size(width() + std::max(0, needed - view->viewport()->width()),
               std::max(height(), kLines * metrics.height()));
    const QScreen* shown = screen();
    const QRect available = shown ? shown->availableGeometry() : QRect(QPoint(), size);
    if (size.width() > available.width()) {
        // On a narrow screen the name gives up what the screen lacks.
        widths[0] = std::max(kShortestNameCharacters * metrics.averageCharWidth(),
                             widths[0] - (size.width() - available.width()));
    }
    size = size.boundedTo(available.size());
    QHeaderView* header = view->header();
    for (int column = 0; column < header->count() && column < 4; ++column) {
        header->resizeSection(column, widths[static_cast<std::size_t>(column)]);
    }
    resize(size);
    // Widened from where it was centred: moved back onto the screen where it leaves it.
    QRect frame = frameGeometry();
    frame.moveRight(std::min(frame.right(), available.right()));
    frame.moveBottom(std::min(frame.bottom(), available.bottom()));
    frame.moveLeft(std::max(frame.left(), available.left()));
    frame.moveTop(std::max(frame.top(), available.top()));
    move(frame.topLeft());
}

}  // namespace zaq
