#pragma once

#include <QDialog>
#include <QString>

class QDialogButtonBox;
class QFileSystemModel;
class QLabel;
class QModelIndex;
class QTimer;
class QTreeView;

namespace zaq {

// The modal folder browser: a tree of the file system's folders from its root, opened at
// an initial folder; only a folder can be confirmed, and the status line shows the full path
// of the selection.
class CFolderChooserDialog : public QDialog {
    Q_OBJECT

public:
    explicit CFolderChooserDialog(const QString& title, const QString& initialPath,
                                  QWidget* parent = nullptr);

    // The confirmed folder's full path; empty until a folder is selected.
    QString selectedPath() const;

    // For the tests. Object names: "folders" (the tree), "status" (the status line), "buttons".
    QTreeView* tree() const { return m_tree; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onCurrentChanged(const QModelIndex& current);
    // Selects the initial folder and scrolls it into the middle of the tree. The tree loads
    // its folders a little at a time, each load moving the rows, so this runs again after
    // each load along the folder's path, until the operator clicks, types or scrolls.
    void revealInitialFolder();
    void revealSoon();

    QFileSystemModel* m_model = nullptr;
    QTreeView* m_tree = nullptr;
    QLabel* m_status = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    QString m_initialFolder;
    QTimer* m_reveal = nullptr;
};

}  // namespace zaq
