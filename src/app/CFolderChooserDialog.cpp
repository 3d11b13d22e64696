/*
 * Lets the operator pick one folder from a lazily loaded tree, starting at a given folder. Model
 * signals and the first show ask for a reveal through revealSoon(), whose timer leads to
 * revealInitialFolder(). That sets the tree's current index, and onCurrentChanged() then updates
 * the status line and the OK button. A non-empty m_initialFolder means that revealing is still
 * wanted; clearing it ends the process for good.
 */
#include "app/CFolderChooserDialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace zaq {

CFolderChooserDialog::CFolderChooserDialog(const QString& title, const QString& initialPath,
                                           QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(title);
    setModal(true);

    m_model = new QFileSystemModel(this);
    m_model->setFilter(QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot | QDir::Hidden);
    m_model->setReadOnly(true);
    m_model->setRootPath(QDir::rootPath());

    m_tree = new QTreeView(this);
    m_tree->setObjectName(QStringLiteral("folders"));
    m_tree->setModel(m_model);
    m_tree->setHeaderHidden(true);
    for (int column = 1; column < m_model->columnCount(); ++column) {
        m_tree->hideColumn(column);
    }
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_status->setWordWrap(true);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->setObjectName(QStringLiteral("buttons"));
    // OK starts disabled because nothing is selected yet; onCurrentChanged() alone switches it
    // afterwards.
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(false);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addWidget(m_tree, 1);
    layout->addWidget(m_buttons);
    resize(420, 460);

    // setModel() gives the tree a new selection model, so this connection must come after it.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { onCurrentChanged(current); });

    // An empty or unknown path opens the tree without a selection.
    const QFileInfo initial(initialPath);
    if (!initialPath.isEmpty() && initial.isDir()) {
        // Cleaned in the same way as the loaded paths below, since the two are compared as plain
        // strings.
        m_initialFolder = QDir::cleanPath(initial.absoluteFilePath());
    }
    m_reveal = new QTimer(this);
    m_reveal->setSingleShot(true);
    // A zero interval fires once control is back in the event loop. Starting a running timer
    // restarts it, so a burst of loads and sorts ends in one reveal.
    m_reveal->setInterval(0);
    connect(m_reveal, &QTimer::timeout, this, [this] { revealInitialFolder(); });
    connect(m_model, &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
        const QString folder = QDir::cleanPath(loaded);
        // For "/data/maps", loading "/data" matches, while "/dat" does not, thanks to the added
        // slash. A root of "/" would become "//" and match nothing, hence its own test.
        if (m_initialFolder == folder || m_initialFolder.startsWith(folder + QLatin1Char('/')) ||
            folder == QDir::rootPath()) {
            revealSoon();
        }
    });
    // The model sorts the rows of a folder after loading them.
    connect(m_model, &QAbstractItemModel::layoutChanged, this, [this] { revealSoon(); });
    m_tree->installEventFilter(this);
    // Mouse and wheel events go to the viewport, key presses to the tree itself, so both are
    // watched.
    m_tree->viewport()->installEventFilter(this);
    revealInitialFolder();
}

bool CFolderChooserDialog::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
        case QEvent::Wheel:
            // The operator has moved on: the tree stays where they put it.
            m_initialFolder.clear();
            // A reveal already queued would otherwise still be pending after the folder is
            // cleared.
            m_reveal->stop();
            break;
        default:
            break;
    }
    // The event is only observed here, so the click or key still takes effect in the tree.
    return QDialog::eventFilter(watched, event);
}

void CFolderChooserDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only now does the tree know how many rows it shows.
    revealSoon();
}

void CFolderChooserDialog::revealSoon() {
    if (!m_initialFolder.isEmpty()) {
        m_reveal->start();
    }
}

void CFolderChooserDialog::revealInitialFolder() {
    if (m_initialFolder.isEmpty()) {
        return;
    }
    const QModelIndex index = m_model->index(m_initialFolder);
    if (!index.isValid()) {
        return;
    }
    // The selection is set once, but the scrolling below repeats, because rows loaded or sorted
    // since may have moved the folder.
    if (m_tree->currentIndex() != index) {
        m_tree->setCurrentIndex(index);
    }
    m_tree->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

QString CFolderChooserDialog::selectedPath() const {
    const QModelIndex current = m_tree->currentIndex();
    return current.isValid() ? QDir::cleanPath(m_model->filePath(current)) : QString();
}

void CFolderChooserDialog::onCurrentChanged(const QModelIndex& current) {
    const QString path = current.isValid() ? m_model->filePath(current) : QString();

    // The disk is asked at the moment of selection, so an entry that is no longer a folder leaves
    // OK disabled and the status line empty.
    const bool folder = !path.isEmpty() && QFileInfo(path).isDir();
    m_status->setText(folder ? QDir::toNativeSeparators(path) : QString());
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(folder);
}

}  // namespace zaq
