#include "app/CFileDialog.h"

#include <QDate>
#include <QDateTime>
#include <QFontMetrics>
#include <QHeaderView>
#include <QList>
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
constexpr int kShortestCharacters = 10;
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
    // Qt's size cuts the type and the date. The columns take a name of 40 characters, a size
    // of up to 1 022 bytes or three digits before the comma (four are rare), a long type and the
    // widest date; the list is widened to them (the dialog is laid out by now, as it is about to
    // appear) and 30 lines high, within the screen.
    const QFontMetrics metrics(view->font());
    const int padding = 2 * metrics.averageCharWidth();
    const QDateTime widestDate(QDate(2000, 12, 28), QTime(23, 58));
    std::array<int, 4> widths = {
        kNameCharacters * metrics.averageCharWidth() + view->iconSize().width(),
        std::max(metrics.horizontalAdvance(CFileListModel::SizeText(1022)),
                 metrics.horizontalAdvance(CFileListModel::SizeText(999 * 1024))) +
            padding,
        metrics.horizontalAdvance(QStringLiteral("Исполняемый файл ELF")) + padding,
        metrics.horizontalAdvance(QLocale().toString(widestDate, QLocale::ShortFormat)) + padding,
    };
    int needed = 0;
    for (int width : widths) {
        needed += width;
    }
    QSize size(width() + std::max(0, needed - view->viewport()->width()),
               std::max(height(), kLines * metrics.height()));
    // Within the screen, the window's frame and title bar (a few lines of text) included.
    const QScreen* shown = screen();
    QRect available = shown ? shown->availableGeometry() : QRect(QPoint(), size);
    available.adjust(metrics.height() / 2, 0, -metrics.height() / 2, -3 * metrics.height());
    auto* splitter = findChild<QSplitter*>(QStringLiteral("splitter"));
    if (size.width() > available.width() && splitter && splitter->count() == 2) {
        // On a narrow screen the places beside the list give way first;
        const QList<int> sizes = splitter->sizes();
        splitter->setSizes({0, sizes[0] + sizes[1]});
        size.rwidth() -= sizes[0] - splitter->sizes().constFirst();
    }
    // then the name and the type give up what the screen still lacks, down to a few letters.
    int lacking = size.width() - available.width();
    for (const std::size_t column : {std::size_t{0}, std::size_t{2}}) {
        const int least = kShortestCharacters * metrics.averageCharWidth() + padding +
                          (column == 0 ? view->iconSize().width() : 0);
        const int given = std::clamp(widths[column] - least, 0, std::max(0, lacking));
        widths[column] -= given;
        lacking -= given;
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
