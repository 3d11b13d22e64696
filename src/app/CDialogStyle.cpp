#include "app/CDialogStyle.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QIcon>
#include <QSet>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <filesystem>
#include <iterator>
#include <system_error>

namespace zaq {

namespace {

// The theme Qt falls back to; it inherits no other.
constexpr QLatin1StringView kFallbackTheme("hicolor");

// The names Qt's common style asks the theme for the icons of a message box and its buttons,
// in that order; the theme also answers a name by a shorter form of it ("dialog" for
// "dialog-information").
struct ThemedIcon {
    QStyle::StandardPixmap pixmap;
    const char* names[2];
};

constexpr ThemedIcon kBoxIcons[] = {
    {QStyle::SP_MessageBoxInformation, {"dialog-information", "messagebox_info"}},
    {QStyle::SP_MessageBoxWarning, {"dialog-warning", "messagebox_warning"}},
    {QStyle::SP_MessageBoxCritical, {"dialog-error", "messagebox_critical"}},
    {QStyle::SP_MessageBoxQuestion, {"dialog-question", "help"}},
    {QStyle::SP_DialogOkButton, {"dialog-ok", nullptr}},
    {QStyle::SP_DialogYesButton, {"dialog-ok", nullptr}},
    {QStyle::SP_DialogCancelButton, {"process-stop", "dialog-cancel"}},
    {QStyle::SP_DialogNoButton, {"process-stop", "dialog-cancel"}},
};

// Deep enough for every theme's folders, and an end to a loop of links.
constexpr int kDeepestFolder = 8;

// Adds the name before its last dot of every file under folder.
void AddFileNames(const std::filesystem::path& folder, QSet<QString>& names) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::recursive_directory_iterator it(folder,
                                        fs::directory_options::follow_directory_symlink |
                                            fs::directory_options::skip_permission_denied,
                                        error);
    for (const fs::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
        if (it.depth() >= kDeepestFolder) {
            it.disable_recursion_pending();
        }
        const QString name = QString::fromStdString(it->path().filename().string());
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        names.insert(dot > 0 ? name.left(dot) : name);
    }
}

// The same for a folder of the program's resources, which the file system does not see.
void AddResourceNames(const QString& folder, QSet<QString>& names) {
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString name = it.nextFileInfo().fileName();
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        names.insert(dot > 0 ? name.left(dot) : name);
    }
}

// Every icon name the fallback theme and the unthemed icons beside them could answer, read
// once a process (again only if the program moves the theme's folders): one listing of
// their folders costs less than the theme's search for one icon.
const QSet<QString>& FallbackThemeNames() {
    struct Listing {
        QStringList themePaths;
        QStringList fallbackPaths;
        QSet<QString> names;
        bool read = false;
    };
    static Listing listing;
    const QStringList themePaths = QIcon::themeSearchPaths();
    const QStringList fallbackPaths = QIcon::fallbackSearchPaths();
    if (listing.read && listing.themePaths == themePaths &&
        listing.fallbackPaths == fallbackPaths) {
        return listing.names;
    }
    listing = Listing{themePaths, fallbackPaths, {}, true};
    for (const QString& path : themePaths) {
        if (path.startsWith(QLatin1Char(':'))) {
            AddResourceNames(path + QStringLiteral("/hicolor"), listing.names);
        } else {
            AddFileNames(std::filesystem::path(path.toStdString()) / "hicolor", listing.names);
        }
    }
    for (const QString& path : fallbackPaths) {
        AddFileNames(std::filesystem::path(path.toStdString()), listing.names);
    }
    return listing.names;
}

// True when the theme could answer name or a shorter form of it.
bool Holds(const QSet<QString>& names, QString name) {
    for (;;) {
        if (names.contains(name)) {
            return true;
        }
        const qsizetype dash = name.lastIndexOf(QLatin1Char('-'));
        if (dash <= 0) {
            return false;
        }
        name.truncate(dash);
    }
}

// True when Qt would ask the fallback theme for pixmap and find nothing there.
bool FallbackThemeLacks(QStyle::StandardPixmap pixmap) {
    if (QIcon::themeName() != kFallbackTheme) {
        return false;
    }
    const auto icon =
        std::find_if(std::begin(kBoxIcons), std::end(kBoxIcons),
                     [pixmap](const ThemedIcon& each) { return each.pixmap == pixmap; });
    if (icon == std::end(kBoxIcons)) {
        return false;
    }
    const QSet<QString>& names = FallbackThemeNames();
    for (const char* name : icon->names) {
        if (name && Holds(names, QString::fromLatin1(name))) {
            return false;
        }
    }
    return true;
}

}  // namespace

int CDialogStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returnData) const {
    // Off, the box's popup is a plain list below it that keeps to the box's
    // maxVisibleItems; on, the whole list is laid over the box and the screen's height.
    if (hint == SH_ComboBox_Popup) {
        return 0;
    }
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QIcon CDialogStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                                 const QWidget* widget) const {
    if (!FallbackThemeLacks(standardIcon)) {
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    }
    // Qt's own icon, as its search would end, without the search: in a folder of no files (an
    // empty list would bring back the usual folders).
    const QStringList paths = QIcon::themeSearchPaths();
    QIcon::setThemeSearchPaths({QStringLiteral(":/zaq/no-icon-theme")});
    QIcon icon = QProxyStyle::standardIcon(standardIcon, option, widget);
    QIcon::setThemeSearchPaths(paths);
    return icon;
}

}  // namespace zaq
