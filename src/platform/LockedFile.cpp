#include "platform/LockedFile.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "platform/FileErrors.h"
#include "platform/FileNames.h"
#include "platform/FileState.h"

namespace zaq {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A save holds the lock for milliseconds; one that waits this long waits for a hung process.
constexpr auto kLockTimeout = 30s;

// A symlink is written through to the file it names, so the link stays a link.
std::string Resolved(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                         &std::free);
    return resolved ? std::string(resolved.get()) : path;
}

// NFS emulates flock with byte-range locks, which need a descriptor open for writing, and
// SMB refuses I/O through any descriptor but the one that holds the lock.
bool LockNeedsAWritableDescriptor(const std::string& path) {
    struct statfs info {};
    if (::statfs(path.c_str(), &info) != 0) {
        return false;
    }
    const auto type = static_cast<unsigned long>(info.f_type);
    return type == NFS_SUPER_MAGIC || type == SMB_SUPER_MAGIC || type == CIFS_SUPER_MAGIC ||
           type == SMB2_SUPER_MAGIC;
}

// A file with other hard links, or in a directory that takes no new file, cannot be replaced
// by a rename (other reasons show only on trying).
bool WillBeWrittenInPlace(const std::string& target, const struct stat& named) {
    return named.st_nlink > 1 ||
           ::faccessat(AT_FDCWD, DirectoryPart(target, ".").c_str(), W_OK | X_OK, AT_EACCESS) != 0;
}

Error Unwritable(const std::string& path, int error) {
    return FileFailure(path, "файл нельзя изменить: " + Reason(error));
}

}  // namespace

// The lock is taken on the settings file itself, not on a lock file beside it: the
// directory (the Windows directory) need not be writable and gains no stray file. A save
// replaces the file by rename, so a waiter may get the lock of a file that is gone; it then
// sees that the path names another file and locks that one. flock rather than fcntl locks:
// closing any other descriptor of the file does not drop it.
Result<Found> OpenLocked(const std::string& path, bool writable, LockedFile& file) {
    const auto deadline = Clock::now() + kLockTimeout;
    auto pause = 1ms;
    for (;;) {
        struct stat named {};
        if (::stat(path.c_str(), &named) != 0) {
            if (errno == ENOENT || errno == ENOTDIR) {
                return Found::Missing;
            }
            return SystemFailure(path, errno);
        }
        if (!S_ISREG(named.st_mode)) {
            return Found::Missing;
        }
        file.locked = false;
        file.fd.reset();
        file.target = Resolved(path);
        if (::faccessat(AT_FDCWD, file.target.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) {
            return Unwritable(path, errno);
        }
        file.writable = writable || WillBeWrittenInPlace(file.target, named) ||
                        LockNeedsAWritableDescriptor(file.target);
        file.fd.emplace(::open(file.target.c_str(),
                               (file.writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY));
        bool locked = file.get() >= 0 && ::flock(file.get(), LOCK_EX | LOCK_NB) == 0;
        if (file.get() >= 0 && !locked && errno == EBADF && !file.writable) {
            // A file system that locks only descriptors open for writing.
            file.writable = true;
            file.fd.emplace(::open(file.target.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY));
            locked = file.get() >= 0 && ::flock(file.get(), LOCK_EX | LOCK_NB) == 0;
        }
        if (file.get() < 0) {
            const int error = errno;
            if (error != ENOENT && error != EINTR) {
                return Unwritable(path, error);
            }
        } else {
            // No locks on this file system (a share without a lock service): the checks
            // before the write still guard the file, only the turns are lost.
            const bool lockless = !locked && (errno == ENOLCK || errno == EOPNOTSUPP);
            if (!locked && !lockless && errno != EWOULDBLOCK && errno != EINTR) {
                return SystemFailure(path, errno);
            }
            if (locked || lockless) {
                file.locked = locked;
                if (::fstat(file.get(), &file.info) != 0) {
                    return SystemFailure(path, errno);
                }
                if (::stat(path.c_str(), &named) == 0 && SameFile(named, file.info)) {
                    return Found::Locked;
                }
                // The save that held the lock put a new file in place: lock that one.
                if (Clock::now() < deadline) {
                    continue;
                }
            }
        }
        if (Clock::now() >= deadline) {
            return FileFailure(path, "файл занят другим сохранением, дождаться его не удалось");
        }
        // Closed while waiting: the holder waits for the file's other openers to leave.
        file.fd.reset();
        std::this_thread::sleep_for(pause);
        pause = std::min<std::chrono::milliseconds>(pause * 2, 16ms);
    }
}

}  // namespace zaq
