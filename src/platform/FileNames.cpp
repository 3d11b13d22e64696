#include "FileNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/FileDescriptor.h"

namespace zaq {
namespace {

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        return lower(x) == lower(y);
    });
}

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

bool FileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

Result<std::string> ReadWholeFile(const std::string& path) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        return Error{path + ": " + Reason(errno)};
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Error{path + ": " + Reason(errno)};
        }
        if (n == 0) {
            break;
        }
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return bytes;
}

Status ReplaceFileAtomically(const std::string& path, std::string_view bytes) {
    // Write through a symlink to the file it names, so the link stays a link.
    std::string target = path;
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
        target = resolved;
        std::free(resolved);
    }
    struct stat original {};
    bool haveOriginal = ::stat(target.c_str(), &original) == 0;

    std::string directory = ".";
    if (auto slash = target.rfind('/'); slash != std::string::npos) {
        directory = slash == 0 ? "/" : target.substr(0, slash);
    }
    std::string base =
        target.substr(target.rfind('/') == std::string::npos ? 0 : target.rfind('/') + 1);
    std::string temp = Join(directory, "." + base + ".XXXXXX");
    std::vector<char> templ(temp.begin(), temp.end());
    templ.push_back('\0');

    FileDescriptor fd(::mkstemp(templ.data()));
    if (fd.get() < 0) {
        return Error{path + ": " + Reason(errno)};
    }
    std::string tempPath(templ.data());
    auto fail = [&](int error) -> Status {
        ::unlink(tempPath.c_str());
        return Error{path + ": " + Reason(error)};
    };

    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd.get(), data, left);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return fail(errno);
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    if (haveOriginal) {
        if (::fchmod(fd.get(), original.st_mode & 07777) != 0) {
            return fail(errno);
        }
        // Keeping the owner only works for root; a plain user owns what it writes anyway.
        if (::fchown(fd.get(), original.st_uid, original.st_gid) != 0 && errno != EPERM) {
            return fail(errno);
        }
    }
    if (::fsync(fd.get()) != 0) {
        return fail(errno);
    }
    if (::close(fd.release()) != 0) {
        return fail(errno);
    }
    if (::rename(tempPath.c_str(), target.c_str()) != 0) {
        return fail(errno);
    }
    // Make the rename itself durable.
    FileDescriptor dirFd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() >= 0) {
        ::fsync(dirFd.get());
    }
    return {};
}

}  // namespace zaq
