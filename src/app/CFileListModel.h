#pragma once

#include <QIdentityProxyModel>

namespace zaq {

// The file dialog's list as a Russian desktop shows it. Qt's file system model writes sizes
// and dates in the system locale, whatever the program's, and calls a folder "Folder" without
// a translation; this model gives them in Russian over the dialog's own model.
class CFileListModel : public QIdentityProxyModel {
    Q_OBJECT

public:
    explicit CFileListModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // "0 байт", "202 байта", "4,9 кБ": bytes up to a kilobyte, then one decimal.
    static QString SizeText(qint64 bytes);
};

}  // namespace zaq
