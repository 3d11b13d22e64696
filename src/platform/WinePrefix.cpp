/*
 * Finds the Wine folder around a directory and translates paths between their Linux and
 * drive-letter forms. At() resolves the root and reads the drive links once; both translations use
 * that table, so links changed later are not noticed. ToWindows compares resolved paths with the
 * drive targets, while ToLinux walks down from a target part by part and looks the names up on
 * disk.
 */
#include "platform/WinePrefix.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/AsciiCase.h"
#include "platform/DirectoryHandle.h"
#include "platform/FileNames.h"

namespace zaq {
namespace {

bool IsDirectory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// realpath follows every link and fails for a path that does not exist, which gives nullopt here.
// Its buffer comes from malloc, hence the free.
std::optional<std::string> Canonical(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                         &std::free);
    if (!resolved) {
        return std::nullopt;
    }
    return std::string(resolved.get());
}

// Lower-case code points of UTF-8 text for Latin and Cyrillic letters, the ones ZAQ's
// folders are named in; Windows matches them without regard to case.
std::u32string Folded(std::string_view text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        // The mask drops the length bits of the lead byte. For D0 94 it leaves 0x10, and the
        // second byte adds 0x14 to 0x10 << 6: 0x414, folded below to 0x434.
        char32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        i += length;
        if (code >= U'A' && code <= U'Z') {
            code += 0x20;
        } else if (code >= 0x410 && code <= 0x42F) {
            code += 0x20;
        } else if (code >= 0x400 && code <= 0x40F) {
            // These capitals lie 0x50 before their small letters: 0x401 becomes 0x451.
            code += 0x50;
        }
        out.push_back(code);
    }
    return out;
}

// The entry of directory that names part without regard to case; part itself when none does.
std::string Child(const std::string& directory, std::string_view part) {
    // The exact spelling wins over others that differ only in case, and spares reading the
    // directory.
    const std::string exact = ResolveFileName(directory, part);
    if (::access(exact.c_str(), F_OK) == 0) {
        return exact;
    }
    const std::u32string wanted = Folded(part);
    DirectoryHandle dir = OpenDirectory(directory);
    std::string found;
    while (dir) {
        dirent* entry = ::readdir(dir.get());
        if (!entry) {
            break;
        }
        // Of several matches the smallest name in byte order is taken, so the result does not
        // depend on the order readdir gives.
        if (Folded(entry->d_name) == wanted && (found.empty() || found > entry->d_name)) {
            found = entry->d_name;
        }
    }
    return (directory == "/" ? "/" : directory + "/") + (found.empty() ? std::string(part) : found);
}

}  // namespace

std::optional<WinePrefix> WinePrefix::Containing(const std::string& directory) {
    std::optional<std::string> path = Canonical(directory);
    while (path) {
        if (IsDirectory(*path + "/drive_c") && IsDirectory(*path + "/dosdevices")) {
            return At(*path);
        }
        // The file system root has been tested as well by the time the walk ends here.
        if (*path == "/") {
            break;
        }
        path = DirectoryPart(*path, "/");
    }
    return std::nullopt;
}

std::optional<WinePrefix> WinePrefix::At(const std::string& root) {
    std::optional<std::string> canonical = Canonical(root);
    if (!canonical || !IsDirectory(*canonical + "/dosdevices")) {
        return std::nullopt;
    }
    WinePrefix prefix(*canonical);
    prefix.ReadDrives();
    return prefix;
}

void WinePrefix::ReadDrives() {
    // Wine names the links "c:", "z:"; an upper-case one works as well.
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        // The first spelling that leads to a directory is used, so a letter has at most one entry.
        // Links that dangle or lead to something else, such as a device, are left out.
        for (char spelling : {FoldAscii(letter), letter}) {
            const std::string link = m_root + "/dosdevices/" + spelling + ":";
            if (std::optional<std::string> target = Canonical(link);
                target && IsDirectory(*target)) {
                m_drives.push_back({letter, *target});
                break;
            }
        }
    }
}

// The path has to exist, since it is resolved before it is compared.
std::optional<std::string> WinePrefix::ToWindows(const std::string& linuxPath) const {
    std::optional<std::string> path = Canonical(linuxPath);
    if (!path) {
        return std::nullopt;
    }
    const Drive* best = nullptr;
    std::string rest;
    // A target matches only at a whole folder name: /data/zaq covers /data/zaq/out but not
    // /data/zaq2. The root target is handled apart because it already ends in the slash.
    for (const Drive& drive : m_drives) {
        std::string below;
        if (*path == drive.target) {
            below.clear();
        } else if (drive.target == "/") {
            below = path->substr(1);
        } else if (path->size() > drive.target.size() &&
                   path->compare(0, drive.target.size(), drive.target) == 0 &&
                   (*path)[drive.target.size()] == '/') {
            below = path->substr(drive.target.size() + 1);
        } else {
            continue;
        }
        // With c: at /p/drive_c and z: at /, the path /p/drive_c/ZAQ becomes C:\ZAQ rather than
        // Z:\p\drive_c\ZAQ. Between equal targets the earlier letter stays.
        if (!best || drive.target.size() > best->target.size()) {
            best = &drive;
            rest = std::move(below);
        }
    }
    if (!best) {
        return std::nullopt;
    }
    std::replace(rest.begin(), rest.end(), '/', '\\');
    return std::string(1, best->letter) + ":\\" + rest;
}

std::optional<std::string> WinePrefix::ToLinux(std::string_view windowsPath) const {
    if (windowsPath.size() < 2 || windowsPath[1] != ':') {
        return std::nullopt;
    }
    const char letter = UpperAscii(windowsPath[0]);
    auto drive = std::find_if(m_drives.begin(), m_drives.end(),
                              [&](const Drive& d) { return d.letter == letter; });
    if (drive == m_drives.end()) {
        return std::nullopt;
    }
    std::string path = drive->target;
    std::string_view rest = windowsPath.substr(2);
    while (!rest.empty()) {
        const auto separator = rest.find_first_of("\\/");
        const std::string_view part = rest.substr(0, separator);
        rest =
            separator == std::string_view::npos ? std::string_view() : rest.substr(separator + 1);
        // Doubled or trailing separators give empty parts, which change nothing.
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            // Going up stops at the drive's target, so C:\..\ZAQ means the same as C:\ZAQ.
            if (path != drive->target) {
                path = DirectoryPart(path, "/");
            }
            continue;
        }
        // Each part is looked up in the folder found so far, so the next lookup uses the spelling
        // on disk. Below a folder that does not exist, parts are appended as written.
        path = Child(path, part);
    }
    return path;
}

}  // namespace zaq
