#include "app/CMainDialog.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QStyle>
#include <algorithm>
#include <array>

#include "app/CMultiLineButton.h"
#include "app/CResultView.h"
#include "app/CTabControl.h"
#include "app/CommandLineSwitches.h"
#include "app/LogFile.h"
#include "app/MainWindowReferences.h"
#include "app/StartupPhases.h"
#include "dbcheck/CheckDatabase.h"
#include "pages/CCssDbPage.h"
#include "pages/CCssOutputPage.h"
#include "pages/CDbPage.h"
#include "pages/CDialogUnits.h"
#include "pages/CDirectoriesPage.h"
#include "pages/CDirectoryMapPage.h"
#include "pages/COptionsPage.h"
#include "pages/CPhaseSetPage.h"
#include "pages/CSettingsPage.h"
#include "pages/CTravelTimeCurvesPage.h"
#include "platform/Encoding.h"
#include "platform/Platform.h"
#include "platform/ProcessInfo.h"
#include "settings/Settings.h"

namespace zaq {

namespace {

struct PageEntry {
    const char* caption;
    CSettingsPage* (*create)(QWidget* parent);
    // Where the page stood in the tab control on Windows, in pixels of its dialog font.
    int x;
    int y;
};

template <typename Page>
CSettingsPage* Create(QWidget* parent) {
    return new Page(parent);
}

// The pages in tab order. The first one loads the settings when it initialises, so it must
// stay first.
constexpr std::array<PageEntry, 8> kPages = {{
    {"БД ZAQ", Create<CDbPage>, 15, 85},
    {"БД CSS", Create<CCssDbPage>, 15, 85},
    {"Каталоги", Create<CDirectoriesPage>, 19, 80},
    {"Дополнительно", Create<COptionsPage>, 10, 82},
    {"Годографы", Create<CTravelTimeCurvesPage>, 20, 92},
    {"Активный набор фаз", Create<CPhaseSetPage>, 50, 92},
    {"Параметры сохранения данных в формате CSS 3.0", Create<CCssOutputPage>, 20, 87},
    {"Список отображений каталогов", Create<CDirectoryMapPage>, 5, 85},
}};

// The Windows positions are in pixels of MS Sans Serif 8, whose dialog base units are 6 × 13,
// below rows of tabs that end at 80 pixels. Here they are scaled to the dialog font and
// counted from the rows' end, wherever that lies in this font.
constexpr int kWindowsBaseWidth = 6;
constexpr int kWindowsBaseHeight = 13;
constexpr int kWindowsRowsEnd = 80;

QPoint PageOffset(const PageEntry& entry, const CDialogUnits& units) {
    auto scale = [](int pixels, int base, int windowsBase) {
        return (pixels * base + windowsBase / 2) / windowsBase;
    };
    return QPoint(scale(entry.x, units.baseWidth(), kWindowsBaseWidth),
                  scale(entry.y - kWindowsRowsEnd, units.baseHeight(), kWindowsBaseHeight));
}

// The window's template, in dialog units.
constexpr int kWindowWidth = 562;
constexpr int kWindowHeight = 255;
// The narrowest the result pane gets on a small screen; below it the window scrolls.
constexpr int kNarrowestPane = 60;

// The icon the application read at start, else the file's: decoding the image once more
// would cost a tenth of a millisecond at every start.
QIcon ProgramIcon() {
    const QIcon read = QGuiApplication::windowIcon();
    return read.isNull() ? QIcon(QStringLiteral(":/zaq/zaqsettings.png")) : read;
}

void ShowWarning(const char* text) {
    ShowMessage(text, ProgramName(), MessageIcon::Warning, MessageButtons::Ok,
                MessageOwner::MainWindow);
}

}  // namespace

CMainDialog::CMainDialog(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_icon(ProgramIcon()) {
    setWindowTitle(QStringLiteral("Изменение файла настроек zaq.ini"));

    const CDialogUnits units = CDialogUnits::ForFont(font());
    m_fullSize = units.size(kWindowWidth, kWindowHeight);
    m_wantedSize = m_fullSize;
    setFixedSize(m_fullSize);

    // The controls keep their template geometry on a content widget; the scroll area around
    // it only shows scroll bars on a screen too small for the window.
    m_scroller = new QScrollArea(this);
    m_scroller->setObjectName(QStringLiteral("scroller"));
    m_scroller->setFrameShape(QFrame::NoFrame);
    // A click on the window's background must not take the focus from a control.
    m_scroller->setFocusPolicy(Qt::NoFocus);
    m_content = new QWidget;
    m_content->resize(m_fullSize);
    m_scroller->setWidget(m_content);
    m_scroller->setGeometry(rect());
    QWidget* const content = m_content;

    m_tabControl = new CTabControl(content);
    m_tabControl->setObjectName(QStringLiteral("tabs"));
    m_tabControl->setGeometry(units.rect(0, 0, 187, 255));

    m_checkButton = new CMultiLineButton(QStringLiteral("ПРОВЕРИТЬ ИСТОЧНИК ДАННЫХ"), content);
    m_checkButton->setObjectName(QStringLiteral("check"));
    m_checkButton->setGeometry(units.rect(189, 0, 69, 33));

    m_resultView = new CResultView(content);
    m_resultView->setObjectName(QStringLiteral("results"));
    m_resultView->setGeometry(units.rect(262, 0, 299, 254));

    m_writeButton = new CMultiLineButton(QStringLiteral("ЗАПИСАТЬ РЕЗУЛЬТАТЫ В ФАЙЛ"), content);
    m_writeButton->setObjectName(QStringLiteral("writeResults"));
    m_writeButton->setGeometry(units.rect(189, 36, 69, 33));

    m_closeViewButton = new CMultiLineButton(QStringLiteral("ЗАКРЫТЬ ОКНО ПРОСМОТРА"), content);
    m_closeViewButton->setObjectName(QStringLiteral("closeView"));
    m_closeViewButton->setGeometry(units.rect(189, 221, 69, 33));
    m_templatePane = m_resultView->geometry();

    connect(m_checkButton, &QPushButton::clicked, this, &CMainDialog::checkDatabase);
    connect(m_writeButton, &QPushButton::clicked, this, &CMainDialog::writeResults);
    connect(m_closeViewButton, &QPushButton::clicked, this, &CMainDialog::closeResultView);

    connect(m_tabControl, &CTabControl::currentAboutToChange, this, [this](int index) {
        if (QWidget* old = m_tabControl->page(index)) {
            old->hide();
        }
    });
    connect(m_tabControl, &CTabControl::currentChanged, this, [this](int index) {
        if (QWidget* current = m_tabControl->page(index)) {
            current->show();
        }
    });

    auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
    connect(next, &QShortcut::activated, this, [this] { moveTab(1); });
    // Shift+Tab arrives as Backtab from most keyboards, as Tab from some.
    for (auto key : {Qt::Key_Backtab, Qt::Key_Tab}) {
        auto* previous = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | key), this);
        connect(previous, &QShortcut::activated, this, [this] { moveTab(-1); });
    }
}

CMainDialog::~CMainDialog() {
    // The pages go in tab order, before the rest of the window.
    for (CSettingsPage* page : m_pages) {
        delete page;
    }
}

CSettingsPage* CMainDialog::page(int index) const {
    return index >= 0 && index < pageCount() ? m_pages[static_cast<size_t>(index)] : nullptr;
}

QSize CMainDialog::collapsedSize() const {
    return QSize(m_windowSize.width() - m_paneRect.width() - 2, m_windowSize.height());
}

void CMainDialog::setVisible(bool visible) {
    if (visible && !m_initialised) {
        m_initialised = true;
        initialise();
    }
    QDialog::setVisible(visible);
}

void CMainDialog::initialise() {
    setWindowIcon(m_icon);
    PublishResultView(m_resultView);
    PublishMainWindow(this);

    recordRectangles();
    resizeWindow(collapsedSize());
    m_writeButton->hide();
    m_closeViewButton->hide();

    // Restricted mode before any page exists; the checks wait until the first page has loaded
    // the settings and opened the connection.
    const CommandLineSwitches switches = CommandLineSwitches::Read(CommandLineArguments());
    if (switches.restrictedMode) {
        GlobalSettings().restrictedMode = true;
    }

    createPages();
    MarkStartupPhase("pages");

    for (int run = 0; run < switches.checkRuns; ++run) {
        checkDatabase();
    }
    if (switches.checkRuns == 0) {
        centre();
    }
}

void CMainDialog::createPages() {
    const CDialogUnits units = CDialogUnits::ForFont(font());
    for (const PageEntry& entry : kPages) {
        CSettingsPage* page = entry.create(m_tabControl);
        m_pages.push_back(page);
        m_tabControl->addTab(QString::fromUtf8(entry.caption), page, PageOffset(entry, units));
        page->hide();
        MarkStartupPhase("page made");
        page->initialise();
        MarkStartupPhase("page filled");
        // After a save every page shows what the file now holds.
        connect(page, &CSettingsPage::saved, this, [this] {
            for (CSettingsPage* each : m_pages) {
                each->refill();
            }
        });
    }
    if (QWidget* first = m_tabControl->page(0)) {
        first->show();
    }
    // No button is the window's default: keyPressEvent decides what Enter does.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
    }
}

void CMainDialog::recordRectangles() {
    // The template's rectangles, not what a small screen left of them: the next expansion
    // fits the whole template to the screen afresh.
    m_paneRect = m_templatePane;
    m_windowSize = m_wantedSize;
}

QRect CMainDialog::availableArea() const {
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(QPoint(), m_fullSize);
}

QMargins CMainDialog::frameMarginsOnScreen() const {
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    if (frame != client) {
        return QMargins(client.left() - frame.left(), client.top() - frame.top(),
                        frame.right() - client.right(), frame.bottom() - client.bottom());
    }
    // Before the window manager has framed the window, a guess: a title bar and borders as the
    // style would draw them. The real frame is fitted again as soon as it is known (event()).
    const int border = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
    const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    return QMargins(border, title + border, border, border);
}

void CMainDialog::resizeWindow(const QSize& size) {
    m_wantedSize = size;
    const QSize room = availableArea().size().shrunkBy(frameMarginsOnScreen());
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scroller);

    // An expanded window too wide for the screen narrows its pane, down to a readable width.
    const bool paneShown = size.width() >= m_paneRect.right();
    QRect pane = m_paneRect;
    QSize content = size;
    if (paneShown) {
        const int roomForWidth = room.width() - (size.height() > room.height() ? bar : 0);
        const int excess = size.width() - roomForWidth;
        const int narrowest =
            std::min(pane.width(), CDialogUnits::ForFont(font()).x(kNarrowestPane));
        if (excess > 0) {
            pane.setWidth(std::max(narrowest, pane.width() - excess));
            content.setWidth(size.width() - (m_paneRect.width() - pane.width()));
        }
    }
    m_resultView->setGeometry(pane);
    m_content->resize(content);

    // What still does not fit scrolls; a scroll bar takes room from the other direction.
    bool down = content.height() > room.height();
    const bool across = content.width() + (down ? bar : 0) > room.width();
    down = down || (across && content.height() + bar > room.height());
    const QSize client(std::min(room.width(), content.width() + (down ? bar : 0)),
                       std::min(room.height(), content.height() + (across ? bar : 0)));
    // Fixed either way: the operator cannot resize the window.
    setFixedSize(client.expandedTo(QSize(1, 1)));

    // Tab must never land on the pane while it lies outside the collapsed window.
    if (!paneShown && m_resultView->hasFocus()) {
        m_checkButton->setFocus();
    }
    m_resultView->setFocusPolicy(paneShown ? Qt::StrongFocus : Qt::NoFocus);
}

void CMainDialog::centre() {
    // The client area is centred, at start as after a check or a closed view. Before the
    // window is first shown its frame is not known yet, so centring the frame once it is
    // known would move the window by half its title bar on the first check.
    const QRect area = availableArea();
    QRect centred(QPoint(), size());
    centred.moveCenter(area.center());
    // The frame stays on the screen, the title bar and its close box first.
    const QMargins frame = frameMarginsOnScreen();
    const int right = area.right() - frame.right() - centred.width() + 1;
    const int bottom = area.bottom() - frame.bottom() - centred.height() + 1;
    centred.moveTo(std::max(area.left() + frame.left(), std::min(centred.left(), right)),
                   std::max(area.top() + frame.top(), std::min(centred.top(), bottom)));
    setGeometry(centred);
}

void CMainDialog::resizeEvent(QResizeEvent* event) {
    m_scroller->setGeometry(rect());
    QDialog::resizeEvent(event);
}

bool CMainDialog::event(QEvent* event) {
    const bool handled = QDialog::event(event);
    // Once the window manager has put its frame around the window, a frame larger than the
    // one assumed before may reach past the screen: the window is fitted again, once.
    if (!m_frameSeen && isVisible() && frameGeometry() != geometry() &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
         event->type() == QEvent::WindowActivate)) {
        m_frameSeen = true;
        if (!availableArea().contains(frameGeometry())) {
            resizeWindow(m_wantedSize);
            centre();
        }
    }
    return handled;
}

void CMainDialog::moveTab(int step) {
    const int count = m_tabControl->count();
    if (count > 0) {
        m_tabControl->setCurrentIndex((m_tabControl->currentIndex() + step + count) % count);
    }
}

void CMainDialog::keyPressEvent(QKeyEvent* event) {
    // Enter presses the push button that has the focus. In a control of a page, Enter and Esc
    // end nothing: a path typed and confirmed with Enter would otherwise be lost with the
    // window. Anywhere else (the tab strip, the pane, no focus at all) they are pressed on the
    // window and close it. Which of the two applies can always be seen: the tab strip marks its
    // focus, and a click on a background leaves the focus where it was.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool escape = event->key() == Qt::Key_Escape;
    if ((!enter && !escape) || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QDialog::keyPressEvent(event);
        return;
    }
    QWidget* focus = focusWidget();
    if (auto* button = qobject_cast<QPushButton*>(focus); enter && button) {
        if (button->isEnabled()) {
            button->click();
        }
        return;
    }
    for (CSettingsPage* page : m_pages) {
        if (focus && page->isAncestorOf(focus)) {
            return;
        }
    }
    if (enter) {
        accept();
    } else {
        reject();
    }
}

void CMainDialog::checkDatabase() {
    m_resultView->clear();
    resizeWindow(m_windowSize);
    centre();

    // The report reaches the pane through the platform's report sink.
    dbcheck::CheckDatabase();

    m_closeViewButton->show();
    m_writeButton->show();
}

void CMainDialog::closeResultView() {
    PublishMainWindow(this);
    recordRectangles();
    resizeWindow(collapsedSize());
    centre();
    m_closeViewButton->hide();
    m_writeButton->hide();
}

void CMainDialog::writeResults() {
    FileDialogRequest request;
    request.defaultExtension = "log";
    request.confirmOverwrite = true;
    const std::optional<std::string> path = CurrentPlatform().ChooseSaveFile(request);
    if (!path) {
        return;
    }
    const std::string text = Utf8ToCp1251(m_resultView->reportText().toStdString());
    switch (WriteLogFile(*path, text)) {
        case LogFileResult::OpenFailed:
            ShowWarning("Couldn't open file");
            return;
        case LogFileResult::WriteFailed:
            ShowWarning("Couldn't write file");
            return;
        case LogFileResult::Written:
            ShowWarning("Done!");
            return;
    }
}

}  // namespace zaq
