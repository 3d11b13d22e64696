#include "app/QtPlatform.h"

#include <QApplication>
#include <QCursor>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <algorithm>

#include "app/CFileDialog.h"
#include "app/CFolderChooserDialog.h"
#include "app/CResultView.h"
#include "app/MainWindowReferences.h"
#include "pages/CDataSourcesDialog.h"
#include "pages/DialogFields.h"

namespace zaq {

namespace {

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QWidget* Owner(MessageOwner owner) {
    switch (owner) {
        case MessageOwner::MainWindow:
            return PublishedMainWindow();
        case MessageOwner::ActiveWindow:
            if (QWidget* modal = QApplication::activeModalWidget()) {
                return modal;
            }
            return QApplication::activeWindow() ? QApplication::activeWindow()
                                                : PublishedMainWindow();
        case MessageOwner::None:
            break;
    }
    return nullptr;
}

QMessageBox::Icon BoxIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Information:
            return QMessageBox::Information;
        case MessageIcon::Warning:
            return QMessageBox::Warning;
        case MessageIcon::Error:
            return QMessageBox::Critical;
        case MessageIcon::Question:
            return QMessageBox::Question;
        case MessageIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons BoxButtons(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::OkCancel:
            return QMessageBox::Ok | QMessageBox::Cancel;
        case MessageButtons::YesNo:
            return QMessageBox::Yes | QMessageBox::No;
        case MessageButtons::YesNoCancel:
            return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        case MessageButtons::Ok:
            break;
    }
    return QMessageBox::Ok;
}

MessageAnswer Answer(int button, MessageButtons buttons) {
    switch (button) {
        case QMessageBox::Ok:
            return MessageAnswer::Ok;
        case QMessageBox::Yes:
            return MessageAnswer::Yes;
        case QMessageBox::No:
            return MessageAnswer::No;
        case QMessageBox::Cancel:
            return MessageAnswer::Cancel;
        default:
            break;
    }
    // Closed without a button: what Esc means for the set.
    switch (buttons) {
        case MessageButtons::Ok:
            return MessageAnswer::Ok;
        case MessageButtons::YesNo:
            return MessageAnswer::No;
        case MessageButtons::OkCancel:
        case MessageButtons::YesNoCancel:
            break;
    }
    return MessageAnswer::Cancel;
}

// On Windows "*.*" matches every file, also one without a dot, as Linux programs are; here
// it would match only names with a dot. The caption keeps "*.*", and the patterns the dialog
// lists by become "*" when the filter holds it.
void MatchEveryFileForStarDotStar(QFileDialog& dialog, const QString& filter) {
    const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
    const qsizetype close = filter.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close < open) {
        return;
    }
    QStringList patterns =
        filter.mid(open + 1, close - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!patterns.contains(QStringLiteral("*.*"))) {
        return;
    }
    for (QString& pattern : patterns) {
        if (pattern == QStringLiteral("*.*")) {
            pattern = QStringLiteral("*");
        }
    }
    if (auto* model = dialog.findChild<QFileSystemModel*>()) {
        model->setNameFilters(patterns);
    }
}

std::optional<std::string> RunFileDialog(const FileDialogRequest& request,
                                         QFileDialog::AcceptMode mode) {
    CFileDialog dialog(PublishedMainWindow(), FromUtf8(request.title));
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile
                                                       : QFileDialog::ExistingFile);
    if (mode == QFileDialog::AcceptSave && !request.confirmOverwrite) {
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    }
    QStringList filters;
    for (const std::string& filter : request.filters) {
        filters << FromUtf8(filter);
    }
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // The dialog has applied the first filter; the others when the operator picks them.
        MatchEveryFileForStarDotStar(dialog, filters.constFirst());
        QObject::connect(
            &dialog, &QFileDialog::filterSelected, &dialog,
            [&dialog](const QString& filter) { MatchEveryFileForStarDotStar(dialog, filter); });
    }
    // "*" asks for no particular extension; appending ".*" would name a file that isn't there.
    if (!request.defaultExtension.empty() && request.defaultExtension != "*") {
        dialog.setDefaultSuffix(FromUtf8(request.defaultExtension));
    }
    if (!request.initialPath.empty()) {
        dialog.selectFile(FromUtf8(request.initialPath));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst().toStdString();
}

// Qt's box wraps a text wider than half the screen and grows with its lines past the screen's
// bottom. A listing (lines indented with a tab, as the connection report's tables) or a text
// taller than the screen is shown unwrapped in a scrolling area instead, and the box keeps
// within the screen with its buttons on it. titleRoom takes the width the caption needs,
// unless the scrolling area alone makes the box wider.
void FitLongText(QMessageBox& box, QSpacerItem& titleRoom) {
    const auto roomForTitle = [&box, &titleRoom] {
        titleRoom.changeSize(TitleBarWidth(box.windowTitle(), box.font()), 0, QSizePolicy::Fixed,
                             QSizePolicy::Minimum);
        box.layout()->invalidate();
    };
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    auto* buttons = box.findChild<QDialogButtonBox*>();
    if (!label || !grid || !buttons) {
        roomForTitle();
        return;
    }
    const int index = grid->indexOf(label);
    if (index < 0) {
        roomForTitle();
        return;
    }
    auto* text = new QLabel(label->text());
    text->setObjectName(QStringLiteral("longText"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(false);
    text->setTextInteractionFlags(label->textInteractionFlags());
    text->setFont(label->font());
    const QSize whole = text->sizeHint();

    const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (!screen) {
        delete text;
        roomForTitle();
        return;
    }
    const QRect available = screen->availableGeometry();
    // Beside the text: the margins, the icon's column; above and below it: the margins, the
    // buttons, the title bar and the window's frame (a few lines of text in all).
    const QMargins margins = grid->contentsMargins();
    int besideWidth = margins.left() + margins.right() + grid->horizontalSpacing();
    if (auto* icon = box.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"))) {
        besideWidth += icon->sizeHint().width();
    }
    const int lineHeight = box.fontMetrics().height();
    const int aroundHeight = margins.top() + margins.bottom() + 2 * grid->verticalSpacing() +
                             buttons->sizeHint().height() + 3 * lineHeight;
    // Qt's box is never wider than this; the window's frame comes on top.
    const int widest =
        (available.width() <= 1024 ? available.width() : std::min(available.width() - 480, 1000)) -
        lineHeight;
    const int roomWidth = std::max(lineHeight, widest - besideWidth);
    const int roomHeight = std::max(lineHeight, available.height() - aroundHeight);

    const bool listing = label->text().contains(QStringLiteral("\n\t")) ||
                         label->text().startsWith(QLatin1Char('\t'));
    if (!listing && whole.height() <= roomHeight) {
        delete text;
        roomForTitle();
        return;
    }
    auto* area = new QScrollArea;
    area->setObjectName(QStringLiteral("longTextArea"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(text);
    const int bar = box.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area);
    QSize size = whole;
    const bool tall = whole.height() > roomHeight;
    const bool wide = whole.width() + (tall ? bar : 0) > roomWidth;
    size.rwidth() += tall ? bar : 0;
    size.rheight() += wide ? bar : 0;
    area->setFixedSize(std::min(size.width(), roomWidth), std::min(size.height(), roomHeight));
    // The caption's row spans the grid, between its margins only.
    if (area->width() + besideWidth <
        TitleBarWidthAtMost(box.windowTitle(), box.font()) + margins.left() + margins.right()) {
        roomForTitle();
    }

    int row = 0;
    int column = 0;
    int rowSpan = 0;
    int columnSpan = 0;
    grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    // The box's own label keeps the text, as the box reports it, out of sight.
    label->hide();
    grid->addWidget(area, row, column, rowSpan, columnSpan);
    // What the style adds around the text escapes the reckoning above; the box's layout
    // tells it, and the area gives it up.
    grid->invalidate();
    const QSize total = grid->totalMinimumSize();
    const QSize over(std::max(0, total.width() - widest),
                     std::max(0, total.height() - (available.height() - 3 * lineHeight)));
    if (!over.isNull()) {
        area->setFixedSize(area->minimumSize() - over);
    }
}

}  // namespace

MessageAnswer QtPlatform::ShowMessage(const MessageBoxRequest& request) {
    const QString text = FromUtf8(WithLfLineBreaks(request.text));
    QMessageBox box(BoxIcon(request.icon), FromUtf8(request.caption), text,
                    BoxButtons(request.buttons), Owner(request.owner));
    box.setTextFormat(Qt::PlainText);
    // The box sizes itself to its text; a spacer keeps it wide enough for its caption.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        auto* titleRoom = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
        grid->addItem(titleRoom, grid->rowCount(), 0, 1, grid->columnCount());
        FitLongText(box, *titleRoom);
    }
    return Answer(box.exec(), request.buttons);
}

void QtPlatform::AppendReport(std::string_view text) {
    if (CResultView* view = PublishedResultView()) {
        view->appendLog(FromUtf8(text));
    }
}

std::optional<std::string> QtPlatform::ChooseFolder(std::string_view title,
                                                    std::string_view initialPath) {
    // The browser has no owner window, as before.
    CFolderChooserDialog dialog(FromUtf8(title), FromUtf8(initialPath));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedPath().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedPath().toStdString();
}

std::optional<std::string> QtPlatform::ChooseOpenFile(const FileDialogRequest& request) {
    return RunFileDialog(request, QFileDialog::AcceptOpen);
}

std::optional<std::string> QtPlatform::ChooseSaveFile(const FileDialogRequest& request) {
    return RunFileDialog(request, QFileDialog::AcceptSave);
}

bool QtPlatform::OpenOdbcAdministrator() {
    return RunDataSourcesDialog(PublishedMainWindow());
}

}  // namespace zaq
