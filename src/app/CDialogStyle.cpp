#include "app/CDialogStyle.h"

#include <sys/stat.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <future>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/DirectoryHandle.h"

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

using IconNames = std::unordered_set<std::string>;

void AddName(std::string_view fileName, IconNames& names) {
    const std::size_t dot = fileName.rfind('.');
    names.emplace(dot != std::string_view::npos && dot > 0 ? fileName.substr(0, dot) : fileName);
}

// Adds the name before its last dot of every file under folder. Read by the directory
// entries' types, without a look at each file.
void AddFileNames(const std::string& folder, IconNames& names, int depth = 0) {
    const DirectoryHandle dir = OpenDirectory(folder);
    if (!dir) {
        return;
    }
    while (const dirent* entry = readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        bool folderEntry = entry->d_type == DT_DIR;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat target {};
            folderEntry = stat((folder + '/' + entry->d_name).c_str(), &target) == 0 &&
                          S_ISDIR(target.st_mode);
        }
        if (!folderEntry) {
            AddName(name, names);
        } else if (depth < kDeepestFolder) {
            AddFileNames(folder + '/' + entry->d_name, names, depth + 1);
        }
    }
}

// The same for a folder of the program's resources, which the file system does not see.
void AddResourceNames(const QString& folder, IconNames& names) {
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        AddName(it.nextFileInfo().fileName().toStdString(), names);
    }
}

// Every icon name the fallback theme and the unthemed icons beside them could answer, read
// once a process (again only if the program moves the theme's folders): one listing of
// their folders costs less than the theme's search for one icon. The files are read on a
// thread of their own while the program starts; the program's resources here.
class FallbackThemeListing {
public:
    void start() {
        m_themePaths = QIcon::themeSearchPaths();
        m_fallbackPaths = QIcon::fallbackSearchPaths();
        IconNames resources;
        std::vector<std::string> folders;
        for (const QString& path : m_themePaths) {
            if (path.startsWith(QLatin1Char(':'))) {
                AddResourceNames(path + QStringLiteral("/hicolor"), resources);
            } else {
                folders.push_back(path.toStdString() + "/hicolor");
            }
        }
        for (const QString& path : m_fallbackPaths) {
            folders.push_back(path.toStdString());
        }
        m_names = std::async(std::launch::async, [folders, names = std::move(resources)]() mutable {
                      for (const std::string& folder : folders) {
                          AddFileNames(folder, names);
                      }
                      return names;
                  }).share();
    }

    const IconNames& names() {
        if (!m_names.valid() || m_themePaths != QIcon::themeSearchPaths() ||
            m_fallbackPaths != QIcon::fallbackSearchPaths()) {
            start();
        }
        return m_names.get();
    }

private:
    QStringList m_themePaths;
    QStringList m_fallbackPaths;
    std::shared_future<IconNames> m_names;
};

FallbackThemeListing& Listing() {
    static FallbackThemeListing listing;
    return listing;
}

// True when the theme could answer name or a shorter form of it.
bool Holds(const IconNames& names, std::string_view name) {
    for (;;) {
        if (names.contains(std::string(name))) {
            return true;
        }
        const std::size_t dash = name.rfind('-');
        if (dash == std::string_view::npos || dash == 0) {
            return false;
        }
        name = name.substr(0, dash);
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
    const IconNames& names = Listing().names();
    for (const char* name : icon->names) {
        if (name && Holds(names, name)) {
            return false;
        }
    }
    return true;
}

}  // namespace

CDialogStyle::CDialogStyle() {
    // Only the fallback theme is searched file by file; a desktop theme keeps an index.
    if (QIcon::themeName() == kFallbackTheme) {
        Listing().start();
    }
}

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
