/*
 * Rewrites three columns of a file system model as they are displayed, leaving its rows and values
 * alone. data() answers the display role for size, type and date itself, formatting through
 * QLocale's default locale, and hands every other request to the proxy base.
 */
#include "app/CFileListModel.h"

#include <QFileSystemModel>
#include <QLocale>

namespace zaq {

namespace {

// The columns of QFileSystemModel.
constexpr int kSizeColumn = 1;
constexpr int kTypeColumn = 2;
constexpr int kDateColumn = 3;

constexpr qint64 kKilobyte = 1024;

// 1 байт, 2 байта, 5 байт, 11 байт, 21 байт, 22 байта.
QString Bytes(qint64 count) {
    const qint64 last = count % 10;
    const qint64 lastTwo = count % 100;
    // The last digit picks the form unless the last two are 12 to 14: 22 gives "байта", 12 gives
    // "байт". One shares its form with five, so two forms are enough.
    const bool few = last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14);
    return QLocale().toString(count) + (few ? QStringLiteral(" байта") : QStringLiteral(" байт"));
}

}  // namespace

CFileListModel::CFileListModel(QObject* parent) : QIdentityProxyModel(parent) {}

QString CFileListModel::SizeText(qint64 bytes) {
    if (bytes < kKilobyte) {
        return Bytes(bytes);
    }
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

QVariant CFileListModel::data(const QModelIndex& index, int role) const {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || !files || !index.isValid()) {
        return QIdentityProxyModel::data(index, role);
    }
    // The file system model understands only its own indexes, so the proxy's index is mapped
    // before any query.
    const QModelIndex source = mapToSource(index);
    switch (index.column()) {
        case kSizeColumn:
            return files->isDir(source) ? QString() : SizeText(files->size(source));
        case kTypeColumn:
            if (files->isDir(source)) {
                return QStringLiteral("Папка");
            }
            break;
        case kDateColumn: {
            const QDateTime modified = files->lastModified(source);
            return modified.isValid() ? QLocale().toString(modified, QLocale::ShortFormat)
                                      : QString();
        }
        default:
            break;
    }
    return QIdentityProxyModel::data(index, role);
}

}  // namespace zaq
