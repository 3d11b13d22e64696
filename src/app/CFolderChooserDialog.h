#pragma once

#include <QDialog>
#include <QString>

class QDialogButtonBox;
class QFileSystemModel;
class QLabel;
class QModelIndex;
class QTreeView;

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

    // Object names: "folders" (the tree), "status" (the status line), "buttons".
    QTreeView* tree() const { return m_tree; }

private:
    void onCurrentChanged(const QModelIndex& current);

    QFileSystemModel* m_model = nullptr;
    QTreeView* m_tree = nullptr;
    QLabel* m_status = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};
