/*
 * Makes the temporary files through which new bytes reach a path by rename, and clears away those
 * left behind. WriteTemporary stops short of the rename: its caller renames temp.path, clears it
 * so that the destructor unlinks nothing, then syncs the directory. CreateNewFile goes through
 * that whole sequence itself. The flock on a temporary marks it as in use, since
 * RemoveStaleTemporaries deletes only what it can lock, so the descriptor has to stay open until
 * the rename is done.
 */
#include "platform/FileReplacement.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/DirectoryHandle.h"
#include "platform/FileErrors.h"
#include "platform/FileNames.h"
#include "platform/FileProtections.h"
#include "platform/FileState.h"

namespace zaq {
namespace {

constexpr std::string_view kTemporaryInfix = ".zaqsave-";
constexpr std::size_t kTemporarySuffix = 6;  // mkstemp's XXXXXX

// For "/etc/ZAQ.ini" this gives ".ZAQ.ini.zaqsave-", to which mkostemp adds six characters.
std::string TemporaryPrefix(const std::string& target) {
    std::string prefix = ".";
    prefix += NamePart(target);
    prefix += kTemporaryInfix;
    return prefix;
}

// The length is compared first, which also keeps the iterator offset below within the name.
bool IsTemporaryName(std::string_view name, std::string_view prefix) {
    if (name.size() != prefix.size() + kTemporarySuffix || !name.starts_with(prefix)) {
        return false;
    }
    return std::all_of(
        name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        });
}

}  // namespace

std::string DirectoryOf(const std::string& target) {
    return DirectoryPart(target, ".");
}

Status SyncDirectory(const std::string& directory) {
    FileDescriptor fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0 && ::fsync(fd.get()) != 0 && errno != EINVAL) {
        return SystemFailure(directory, errno);
    }
    return {};
}

void TemporaryFile::Remove() {
    // Can run twice, here and from the destructor: an empty path means nothing is left to unlink.
    fd.reset();
    if (!path.empty()) {
        ::unlink(path.c_str());
        path.clear();
    }
}

void RemoveStaleTemporaries(const std::string& target) {
    DirectoryHandle dir = OpenDirectory(DirectoryOf(target));
    if (!dir) {
        return;
    }
    const std::string prefix = TemporaryPrefix(target);
    // Names are gathered first so that no entry is unlinked while readdir is still walking the
    // directory.
    std::vector<std::string> found;
    while (dirent* entry = ::readdir(dir.get())) {
        if (IsTemporaryName(entry->d_name, prefix)) {
            found.emplace_back(entry->d_name);
        }
    }
    const int dirFd = dirfd(dir.get());
    for (const std::string& name : found) {
        // O_NOFOLLOW refuses a symlink of that name, and O_NONBLOCK keeps the open from hanging on
        // a FIFO.
        FileDescriptor fd(
            ::openat(dirFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        struct stat info {};
        if (fd.get() >= 0 && ::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
            ::unlinkat(dirFd, name.c_str(), 0);
        }
    }
}

Result<Route> WriteTemporary(const LockedFile& file, const std::string& path,
                             std::string_view bytes, TemporaryFile& temp) {
    if (file.info.st_nlink > 1) {
        return Route::InPlace;
    }
    // In the target's own directory, because a rename cannot cross file systems.
    std::string name = DirectoryOf(file.target) + "/" + TemporaryPrefix(file.target) + "XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        // These say the directory takes no new file, though the old one may still be writable;
        // others, such as ENOSPC, fail the save.
        if (errno == EACCES || errno == EPERM || errno == EROFS) {
            return Route::InPlace;
        }
        return SystemFailure(path, errno);
    }
    temp.path = name;
    temp.fd.emplace(fd);
    // Locked from the start: a later save removes only temporaries nobody holds, and no
    // save of ours reads the new file before the old one has been looked at once more.
    // Where the file system has no locks, neither happens anyway.
    (void)::flock(fd, LOCK_EX);
    // Protections before the bytes: nobody may read them through what the empty file had.
    if (!KeepProtections(file.get(), fd)) {
        temp.Remove();
        return Route::InPlace;
    }
    if (!WriteAllAt(fd, bytes, 0)) {
        return SystemFailure(path, errno);
    }
    // The bytes must be on disk before the caller renames, or a crash could leave the target's
    // name on an incomplete file.
    if (::fsync(fd) != 0) {
        return SystemFailure(path, errno);
    }
    return Route::Rename;
}

Result<Creation> CreateNewFile(const std::string& path, std::string_view bytes) {
    std::string name = DirectoryOf(path) + "/" + TemporaryPrefix(path) + "XXXXXX";
    TemporaryFile temp;
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        return SystemFailure(path, errno);
    }
    temp.path = name;
    temp.fd.emplace(fd);
    (void)::flock(fd, LOCK_EX);
    if (!WriteAllAt(fd, bytes, 0) || ::fsync(fd) != 0) {
        // The error is built from errno before temp's destructor closes and unlinks the file.
        return SystemFailure(path, errno);
    }
    // Renamed while still locked: an unlocked temporary is a stale one to a save meanwhile.
    if (::renameat2(AT_FDCWD, temp.path.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
        // OverwriteFile answers Taken by going back to updating the file that appeared.
        if (errno == EEXIST) {
            return Creation::Taken;
        }
        // EINVAL or ENOSYS means the flag or the call is not supported, so a plain rename is
        // tried; errno then comes from whichever call failed last.
        if ((errno != EINVAL && errno != ENOSYS) ||
            ::rename(temp.path.c_str(), path.c_str()) != 0) {
            return SystemFailure(path, errno);
        }
    }
    temp.path.clear();
    // Released first so that the descriptor is closed once and the result of close can be checked;
    // this also drops the lock.
    if (::close(temp.fd->release()) != 0) {
        return SystemFailure(path, errno);
    }
    if (Status synced = SyncDirectory(DirectoryOf(path)); !synced) {
        return synced.error();
    }
    return Creation::Created;
}

}  // namespace zaq
