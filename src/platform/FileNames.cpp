#include "FileNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/AsciiCase.h"
#include "platform/FileDescriptor.h"
#include "platform/FileUpdate.h"
#include "platform/ReadFully.h"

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

std::string Reason(int error) {
    return std::strerror(error);
}

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

std::string ResolveFileName(const std::string& directory, std::string_view name) {
    std::unique_ptr<DIR, DirCloser> dir(opendir(directory.empty() ? "." : directory.c_str()));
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
    return Join(directory, matches.front());
}

std::string DirectoryPart(std::string_view path, std::string_view noDirectory) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        return std::string(noDirectory);
    }
    return std::string(slash == 0 ? std::string_view("/") : path.substr(0, slash));
}

std::string_view NamePart(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool FileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

Result<std::string> ReadWholeFile(const std::string& path) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        return Error{path + ": " + Reason(errno)};
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        return Error{path + ": " + Reason(errno)};
    }
    if (static_cast<std::uint64_t>(info.st_size) > kMaxSettingsFileSize) {
        return FileTooLarge(path, static_cast<std::uint64_t>(info.st_size));
    }
    try {
        std::string bytes;
        bytes.reserve(static_cast<std::size_t>(info.st_size));
        char buffer[65536];
        for (;;) {
            const ssize_t n = ReadFully(fd.get(), buffer, sizeof buffer);
            if (n < 0) {
                return Error{path + ": " + Reason(errno)};
            }
            if (n == 0) {
                break;
            }
            // Grown past the bound while read: as large as a file that was so from the start.
            if (bytes.size() + static_cast<std::size_t>(n) > kMaxSettingsFileSize) {
                return FileTooLarge(path, bytes.size() + static_cast<std::size_t>(n));
            }
            bytes.append(buffer, static_cast<size_t>(n));
        }
        return bytes;
    } catch (const std::bad_alloc&) {
        return Error{path + ": не хватает памяти для файла"};
    }
}

Status ReplaceFileAtomically(const std::string& path, std::string_view bytes) {
    return OverwriteFile(path, bytes);
}

}  // namespace zaq
