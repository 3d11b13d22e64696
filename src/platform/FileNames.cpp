/*
 * Finds the entry of a directory that matches a name in any case, splits paths at their last
 * slash, and fronts the whole-file read and replace calls. ResolveFileName only picks a path and
 * holds nothing open afterwards, so the entry can change before the path is used. Reading and
 * replacing are handed on to ReadSettledFile and OverwriteFile.
 */
#include "FileNames.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

#include "platform/AsciiCase.h"
#include "platform/DirectoryHandle.h"
#include "platform/FileErrors.h"
#include "platform/FileUpdate.h"
#include "platform/SettledFile.h"

namespace zaq {
namespace {

std::string Join(const std::string& directory, std::string_view name) {
    if (directory.empty()) {
        return std::string(name);
    }
    std::string path = directory;
    if (path.back() != '/') {
        path.push_back('/');
    }
    path += name;
    return path;
}

}  // namespace

std::string ResolveFileName(const std::string& directory, std::string_view name) {
    // An empty directory is scanned as ".", yet Join still gets the empty string, so the result
    // stays a bare name without "./".
    DirectoryHandle dir = OpenDirectory(directory.empty() ? "." : directory);
    if (!dir) {
        return Join(directory, name);
    }
    std::vector<std::string> matches;
    while (dirent* entry = readdir(dir.get())) {
        std::string_view entryName = entry->d_name;
        if (EqualsIgnoringAsciiCase(entryName, name)) {
            matches.emplace_back(entryName);
        }
    }
    if (matches.empty()) {
        return Join(directory, name);
    }
    // Several spellings side by side: every spelling asked for must name the same one, or
    // the file read at start ("ZAQ.ini") would not be the file saved ("zaq.ini").
    std::sort(matches.begin(), matches.end());
    // Byte order puts capitals first: with "ZAQ.ini" and "zaq.ini" both there, "ZAQ.ini" wins even
    // when "zaq.ini" was asked for.
    return Join(directory, matches.front());
}

std::string DirectoryPart(std::string_view path, std::string_view noDirectory) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        return std::string(noDirectory);
    }
    // For "/zaq.ini" the slash is at 0 and substr would give an empty string, which Join treats as
    // no directory.
    return std::string(slash == 0 ? std::string_view("/") : path.substr(0, slash));
}

std::string_view NamePart(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool FileExists(const std::string& path) {
    struct stat info {};
    // stat follows symlinks, so a link to a regular file counts; a failed stat looks the same as a
    // missing file.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

Result<std::string> ReadWholeFile(const std::string& path) {
    Result<std::optional<std::string>> read = ReadSettledFile(path);
    if (!read) {
        return read.error();
    }
    if (!read->has_value()) {
        return SystemFailure(path, ENOENT);
    }
    return std::move(**read);
}

Status ReplaceFileAtomically(const std::string& path, std::string_view bytes) {
    return OverwriteFile(path, bytes);
}

}  // namespace zaq
