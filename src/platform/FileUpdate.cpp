#include "platform/FileUpdate.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/falloc.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <optional>
#include <thread>
#include <vector>

#include "platform/FileDescriptor.h"
#include "platform/FileNames.h"
#include "platform/ReadFully.h"

namespace zaq {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A save holds the lock for milliseconds; one that waits this long waits for a hung process.
constexpr auto kLockTimeout = 30s;
// How long a save keeps trying while another program goes on changing the file.
constexpr auto kSettleTimeout = 3s;
// A writer that takes no lock may sit between truncating the file and writing it: bytes
// count as whole only once the file has been still for this long.
constexpr auto kQuietTime = 5ms;
// The same before a write in place, which nothing mends afterwards, where it cannot be
// told whether another program has the file open for writing.
constexpr auto kQuietTimeInPlace = 30ms;
// A writer that keeps the file open this long without changing it is taken to be done.
constexpr auto kIdleWriter = 1s;
// How long a save waits for a writer that still has the file it replaced open.
constexpr auto kLateWriterWait = 1s;
constexpr std::size_t kChunk = std::size_t{1} << 16;
constexpr std::string_view kTemporaryInfix = ".zaqsave-";
constexpr std::size_t kTemporarySuffix = 6;  // mkstemp's XXXXXX

std::string Reason(int error) {
    return std::strerror(error);
}

Error Failure(const std::string& path, const std::string& what) {
    return Error{path + ": " + what};
}

Error SystemFailure(const std::string& path, int error) {
    return Failure(path, Reason(error));
}

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What tells one version of a file from another without reading it.
struct FileState {
    struct stat info {};

    bool operator==(const FileState& other) const {
        return SameFile(info, other.info) && info.st_size == other.info.st_size &&
               SameTime(info.st_mtim, other.info.st_mtim) &&
               SameTime(info.st_ctim, other.info.st_ctim);
    }
};

// How long ago the bytes last changed, by the clock the file system stamps with.
std::chrono::nanoseconds SinceChange(const FileState& state) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return std::chrono::seconds(now.tv_sec - state.info.st_mtim.tv_sec) +
           std::chrono::nanoseconds(now.tv_nsec - state.info.st_mtim.tv_nsec);
}

// FNV-1a: the bytes read are handed on, so a later look at the file compares with this.
struct ContentHash {
    std::uint64_t value = 14695981039346656037ULL;

    void Add(std::string_view bytes) {
        for (unsigned char c : bytes) {
            value = (value ^ c) * 1099511628211ULL;
        }
    }
};

bool WriteAllAt(int fd, std::string_view bytes, off_t offset) {
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
        offset += n;
    }
    return true;
}

// A bare name is in the working directory.
std::string DirectoryOf(const std::string& target) {
    return DirectoryPart(target, ".");
}

std::string TemporaryPrefix(const std::string& target) {
    return "." + std::string(NamePart(target)) + std::string(kTemporaryInfix);
}

// A symlink is written through to the file it names, so the link stays a link.
std::string Resolved(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                         &std::free);
    return resolved ? std::string(resolved.get()) : path;
}

// Makes a rename in directory durable. A directory that cannot be opened for it (no read
// right) is left to the file system's own ordering; a failed sync is an error.
Status SyncDirectory(const std::string& directory) {
    FileDescriptor fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0 && ::fsync(fd.get()) != 0 && errno != EINVAL) {
        return SystemFailure(directory, errno);
    }
    return {};
}

// The file to update, locked. Read-only where it can be: a descriptor of ours open for
// writing would hide another program's from the lease that finds them, and a write in
// place opens one of its own just before the write.
struct LockedFile {
    std::optional<FileDescriptor> fd;
    std::string target;
    struct stat info {};
    bool locked = false;
    // Opened for writing too: the file system locks only such a descriptor, or lets only
    // the descriptor that holds the lock write.
    bool writable = false;

    int get() const { return fd->get(); }
};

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

// The lock is taken on the settings file itself, not on a lock file beside it: the
// directory (the Windows directory) need not be writable and gains no stray file. A save
// replaces the file by rename, so a waiter may get the lock of a file that is gone; it then
// sees that the path names another file and locks that one. flock rather than fcntl locks:
// closing any other descriptor of the file does not drop it.
Result<bool> OpenLocked(const std::string& path, LockedFile& file) {
    const auto deadline = Clock::now() + kLockTimeout;
    auto pause = 1ms;
    for (;;) {
        struct stat named {};
        if (::stat(path.c_str(), &named) != 0) {
            if (errno == ENOENT || errno == ENOTDIR) {
                return false;
            }
            return SystemFailure(path, errno);
        }
        if (!S_ISREG(named.st_mode)) {
            return false;
        }
        file.locked = false;
        file.fd.reset();
        file.target = Resolved(path);
        // A file the process may not write is refused before anything is touched.
        if (::faccessat(AT_FDCWD, file.target.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) {
            return Failure(path, "файл нельзя изменить: " + Reason(errno));
        }
        file.writable = LockNeedsAWritableDescriptor(file.target);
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
                return Failure(path, "файл нельзя изменить: " + Reason(error));
            }
        } else {
            // No locks on this file system (a share without a lock service): the check
            // before the replacement still guards the file, only the turns are lost.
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
                    return true;
                }
                // The save that held the lock put a new file in place: lock that one.
                if (Clock::now() < deadline) {
                    continue;
                }
            }
        }
        if (Clock::now() >= deadline) {
            return Failure(path, "файл занят другим сохранением, дождаться его не удалось");
        }
        // Closed while waiting: the holder waits for the file's other openers to leave.
        file.fd.reset();
        std::this_thread::sleep_for(pause);
        pause = std::min<std::chrono::milliseconds>(pause * 2, 16ms);
    }
}

bool IsTemporaryName(std::string_view name, std::string_view prefix) {
    if (name.size() != prefix.size() + kTemporarySuffix || !name.starts_with(prefix)) {
        return false;
    }
    return std::all_of(
        name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        });
}

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

// A save locks its temporary from the moment it makes it, so one that can be locked was
// left by a save that was killed.
void RemoveStaleTemporaries(const std::string& target) {
    std::unique_ptr<DIR, DirCloser> dir(::opendir(DirectoryOf(target).c_str()));
    if (!dir) {
        return;
    }
    const std::string prefix = TemporaryPrefix(target);
    std::vector<std::string> found;
    while (dirent* entry = ::readdir(dir.get())) {
        if (IsTemporaryName(entry->d_name, prefix)) {
            found.emplace_back(entry->d_name);
        }
    }
    const int dirFd = dirfd(dir.get());
    for (const std::string& name : found) {
        FileDescriptor fd(
            ::openat(dirFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        struct stat info {};
        if (fd.get() >= 0 && ::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
            ::unlinkat(dirFd, name.c_str(), 0);
        }
    }
}

struct Snapshot {
    FileState state;
    std::uint64_t hash = 0;
};

struct Content {
    std::uint64_t hash = 0;
    std::uint64_t length = 0;
};

// The file from its start, in chunks, up to one chunk past limit; with keep, its bytes too.
Result<Content> ReadContent(int fd, const std::string& path, std::uint64_t limit,
                            std::string* keep) {
    ContentHash hash;
    std::vector<char> buffer(kChunk);
    std::uint64_t length = 0;
    while (length <= limit) {
        const ssize_t n = ReadFullyAt(fd, buffer.data(), buffer.size(), static_cast<off_t>(length));
        if (n < 0) {
            return SystemFailure(path, errno);
        }
        if (n == 0) {
            break;
        }
        length += static_cast<std::uint64_t>(n);
        const std::string_view chunk(buffer.data(), static_cast<std::size_t>(n));
        hash.Add(chunk);
        if (keep && length <= limit) {
            keep->append(chunk);
        }
    }
    return Content{hash.value, length};
}

// The file's bytes, read while its size and times stood still; none when they moved.
Result<std::optional<std::string>> ReadSteadily(int fd, const std::string& path,
                                                Snapshot& snapshot) {
    FileState before;
    if (::fstat(fd, &before.info) != 0) {
        return SystemFailure(path, errno);
    }
    const auto size = static_cast<std::uint64_t>(before.info.st_size);
    if (size > kMaxSettingsFileSize) {
        return FileTooLarge(path, size);
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ReadFullyAt(fd, bytes.data(), bytes.size(), 0);
    if (got < 0) {
        return SystemFailure(path, errno);
    }
    FileState after;
    if (::fstat(fd, &after.info) != 0) {
        return SystemFailure(path, errno);
    }
    if (static_cast<std::size_t>(got) != bytes.size() || !(before == after)) {
        return std::optional<std::string>();
    }
    snapshot.state = after;
    ContentHash hash;
    hash.Add(bytes);
    snapshot.hash = hash.value;
    return std::optional<std::string>(std::move(bytes));
}

// Whether the path still names the file read and the file holds what was read; with keep,
// its bytes are kept as a backup.
Result<bool> StillAsRead(const LockedFile& file, const std::string& path, const Snapshot& snapshot,
                         std::string* keep) {
    if (keep) {
        keep->clear();
    }
    FileState now;
    if (::fstat(file.get(), &now.info) != 0) {
        return SystemFailure(path, errno);
    }
    if (!(now == snapshot.state)) {
        return false;
    }
    const auto size = static_cast<std::uint64_t>(now.info.st_size);
    Result<Content> content = ReadContent(file.get(), path, size, keep);
    if (!content) {
        return content.error();
    }
    if (content->hash != snapshot.hash || content->length != size) {
        return false;
    }
    // Last, so that as little as possible lies between this look and the replacement.
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0 || !SameFile(named, now.info)) {
        return false;
    }
    if (::fstat(file.get(), &now.info) != 0) {
        return SystemFailure(path, errno);
    }
    return now == snapshot.state;
}

// Takes a lease on fd and gives it back at once; false when it was refused, with errno.
// An open that breaks a lease signals its holder, by default with SIGIO, which ends the
// process: the break is made to signal SIGURG, which is ignored, and no lease is taken
// where this process handles SIGURG. Giving a lease back resets the signal, so it is set
// each time.
bool ProbeLease(int fd, int type) {
    struct sigaction urgent {};
    if (::sigaction(SIGURG, nullptr, &urgent) != 0 || (urgent.sa_flags & SA_SIGINFO) != 0 ||
        (urgent.sa_handler != SIG_DFL && urgent.sa_handler != SIG_IGN)) {
        errno = ENOTSUP;
        return false;
    }
    if (::fcntl(fd, F_SETSIG, SIGURG) != 0 || ::fcntl(fd, F_SETLEASE, type) != 0) {
        return false;
    }
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
    return true;
}

// Waits, within a bound, until no other process has the file open: a writer that opened it
// before the rename writes it, if at all, before it closes it. A write lease is granted
// only to the one opener left. False when that cannot be told (no leases for this process
// or file system, or the bound passed).
bool WaitForOtherOpeners(int fd) {
    const auto deadline = Clock::now() + kLateWriterWait;
    while (!ProbeLease(fd, F_WRLCK)) {
        if (errno != EAGAIN || Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

enum class Writers { None, Some, Unknown };

// A read lease is refused while any process has the file open for writing. Unknown where
// this process may not take leases on the file (another user's), the file system has none,
// or the lock's own descriptor is open for writing.
Writers OtherWriters(const LockedFile& file) {
    if (file.writable) {
        return Writers::Unknown;
    }
    if (ProbeLease(file.get(), F_RDLCK)) {
        return Writers::None;
    }
    return errno == EAGAIN ? Writers::Some : Writers::Unknown;
}

Result<bool> Settled(const LockedFile& file, const std::string& path, const Snapshot& snapshot,
                     std::string* keep, bool inPlace) {
    // A peer between its truncation and its last write leaves a file that may look still.
    // A rename is mended afterwards from the old file's late bytes; a write in place has no
    // such second look, so it waits until no other program has the file open for writing,
    // and where that cannot be told, much longer for the file to stay still.
    const auto quiet = inPlace ? kQuietTimeInPlace : kQuietTime;
    const auto since = SinceChange(snapshot.state);
    if (inPlace) {
        switch (OtherWriters(file)) {
            case Writers::None:
                // What was read is whole if the file still holds it now nobody writes it.
                return StillAsRead(file, path, snapshot, keep);
            case Writers::Some:
                // A time ahead of the clock tells nothing; the quiet time decides then.
                if (since >= 0ns && since < kIdleWriter) {
                    return false;
                }
                break;
            case Writers::Unknown:
                break;
        }
    }
    Result<bool> same = StillAsRead(file, path, snapshot, keep);
    if (!same || !*same) {
        return same;
    }
    if (since >= quiet) {
        return true;
    }
    std::this_thread::sleep_for(since > 0ns ? quiet - since : quiet);
    return StillAsRead(file, path, snapshot, keep);
}

// A file beside the target, removed unless it was renamed into place.
struct TemporaryFile {
    std::string path;
    std::optional<FileDescriptor> fd;

    ~TemporaryFile() { Remove(); }

    void Remove() {
        fd.reset();
        if (!path.empty()) {
            ::unlink(path.c_str());
            path.clear();
        }
    }
};

// None when the list cannot be read.
std::optional<std::vector<std::string>> AttributeNames(int fd) {
    for (int tries = 0; tries < 4; ++tries) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0) {
            if (errno == ENOTSUP) {
                return std::vector<std::string>();
            }
            return std::nullopt;
        }
        std::vector<char> list(static_cast<std::size_t>(size));
        const ssize_t got = size == 0 ? 0 : ::flistxattr(fd, list.data(), list.size());
        if (got < 0) {
            if (errno == ERANGE) {
                continue;
            }
            return std::nullopt;
        }
        std::vector<std::string> names;
        for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
            std::string name(list.data() + at);
            at += name.size() + 1;
            names.push_back(std::move(name));
        }
        return names;
    }
    return std::nullopt;
}

// POSIX ACLs are the xattr system.posix_acl_access, so they come along with the others.
bool CopyExtendedAttributes(int from, int to) {
    const std::optional<std::vector<std::string>> names = AttributeNames(from);
    if (!names) {
        return false;
    }
    for (const std::string& name : *names) {
        std::vector<char> value;
        ssize_t got = -1;
        for (int tries = 0; tries < 4 && got < 0; ++tries) {
            const ssize_t size = ::fgetxattr(from, name.c_str(), nullptr, 0);
            if (size < 0) {
                break;
            }
            value.resize(static_cast<std::size_t>(size));
            got = ::fgetxattr(from, name.c_str(), value.data(), value.size());
            if (got < 0 && errno != ERANGE) {
                break;
            }
        }
        if (got < 0) {
            if (errno == ENODATA) {
                continue;  // removed meanwhile
            }
            return false;
        }
        if (::fsetxattr(to, name.c_str(), value.data(), static_cast<std::size_t>(got), 0) != 0) {
            return false;
        }
    }
    return true;
}

// What the new file got by itself (an ACL inherited from the directory) would change who may
// read it; it goes before the mode is set, which would widen such an ACL's mask.
bool RemoveInheritedAttributes(int from, int to) {
    const std::optional<std::vector<std::string>> names = AttributeNames(from);
    const std::optional<std::vector<std::string>> own = AttributeNames(to);
    if (!names || !own) {
        return false;
    }
    for (const std::string& name : *own) {
        if (std::find(names->begin(), names->end(), name) == names->end() &&
            ::fremovexattr(to, name.c_str()) != 0) {
            return false;
        }
    }
    return true;
}

// False when the new file cannot have the old one's owner, group, mode and attributes.
bool KeepProtections(int from, int to) {
    struct stat old {};
    struct stat made {};
    if (::fstat(from, &old) != 0 || ::fstat(to, &made) != 0 ||
        !RemoveInheritedAttributes(from, to)) {
        return false;
    }
    if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
        ::fchown(to, old.st_uid, old.st_gid) != 0) {
        return false;
    }
    if (::fchmod(to, old.st_mode & 07777) != 0 || !CopyExtendedAttributes(from, to)) {
        return false;
    }
    if (::fstat(to, &made) != 0) {
        return false;
    }
    return made.st_uid == old.st_uid && made.st_gid == old.st_gid &&
           (made.st_mode & 07777) == (old.st_mode & 07777);
}

// True with bytes in a temporary file ready to be renamed over the target; false when the
// file has to be written in place: the directory takes no new file, the file has other
// hard links a rename would cut off, or a new file could not keep its protections.
Result<bool> WriteTemporary(const LockedFile& file, const std::string& path, std::string_view bytes,
                            TemporaryFile& temp) {
    if (file.info.st_nlink > 1) {
        return false;
    }
    std::string name = DirectoryOf(file.target) + "/" + TemporaryPrefix(file.target) + "XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        if (errno == EACCES || errno == EPERM || errno == EROFS) {
            return false;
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
        return false;
    }
    if (!WriteAllAt(fd, bytes, 0)) {
        return SystemFailure(path, errno);
    }
    if (::fsync(fd) != 0) {
        return SystemFailure(path, errno);
    }
    return true;
}

Status WriteInPlace(int fd, const std::string& path, std::string_view bytes,
                    std::string_view backup) {
    // Room first, so that a full disk stops the write before it starts.
    if (bytes.size() > backup.size() &&
        ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size())) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS) {
        return SystemFailure(path, errno);
    }
    if (WriteAllAt(fd, bytes, 0) && ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 &&
        ::fsync(fd) == 0) {
        return {};
    }
    const int error = errno;
    const bool restored = WriteAllAt(fd, backup, 0) &&
                          ::ftruncate(fd, static_cast<off_t>(backup.size())) == 0 &&
                          ::fsync(fd) == 0;
    return Failure(path,
                   Reason(error) + (restored ? "; прежнее содержимое файла восстановлено"
                                             : "; прежнее содержимое файла вернуть не удалось"));
}

// A writer that takes no lock may have opened the old file before the rename and written it
// after the last look: its change went to a file no name leads to any more. It is folded
// into the new file, in place, while nothing else wrote that one.
Status FoldLateChanges(const LockedFile& old, const std::string& path, Snapshot snapshot, int made,
                       std::string written, const FileRewrite& rewrite) {
    for (int round = 0; round < 16; ++round) {
        WaitForOtherOpeners(old.get());
        Result<Content> now = ReadContent(old.get(), path, kMaxSettingsFileSize, nullptr);
        if (!now) {
            return now.error();
        }
        if (now->hash == snapshot.hash &&
            now->length == static_cast<std::uint64_t>(snapshot.state.info.st_size)) {
            return {};
        }
        Result<std::optional<std::string>> late = ReadSteadily(old.get(), path, snapshot);
        if (!late) {
            return late.error();
        }
        if (!late->has_value()) {
            std::this_thread::sleep_for(kQuietTime);
            continue;
        }
        Result<std::string> next = rewrite(std::move(**late));
        if (!next) {
            return next.error();
        }
        ContentHash expected;
        expected.Add(written);
        std::string backup;
        Result<Content> current = ReadContent(made, path, kMaxSettingsFileSize, &backup);
        if (!current) {
            return current.error();
        }
        if (current->hash != expected.value || current->length != written.size()) {
            return Failure(path,
                           "файл записывала другая программа во время сохранения, её изменение "
                           "могло потеряться; проверьте файл");
        }
        if (Status folded = WriteInPlace(made, path, *next, backup); !folded) {
            return folded;
        }
        written = std::move(next).value();
    }
    return Failure(path, "файл всё время меняет другая программа, записать его не удалось");
}

// True when the file was replaced; false when it changed meanwhile and a new attempt is due.
// Without rewrite, bytes go in whatever the file holds.
Result<bool> Attempt(const LockedFile& file, const std::string& path, const FileRewrite* rewrite,
                     std::string_view bytes) {
    std::optional<Snapshot> snapshot;
    std::string made;
    if (rewrite) {
        snapshot.emplace();
        Result<std::optional<std::string>> current = ReadSteadily(file.get(), path, *snapshot);
        if (!current) {
            return current.error();
        }
        if (!current->has_value()) {
            return false;
        }
        Result<std::string> next = (*rewrite)(std::move(**current));
        if (!next) {
            return next.error();
        }
        made = std::move(next).value();
        bytes = made;
    }
    TemporaryFile temp;
    Result<bool> renamed = WriteTemporary(file, path, bytes, temp);
    if (!renamed) {
        return renamed.error();
    }
    std::string backup;
    std::string* keep = nullptr;
    if (!*renamed) {
        if (static_cast<std::uint64_t>(file.info.st_size) > kMaxSettingsFileSize) {
            return FileTooLarge(path, static_cast<std::uint64_t>(file.info.st_size));
        }
        keep = &backup;
    }
    if (snapshot) {
        Result<bool> settled = Settled(file, path, *snapshot, keep, !*renamed);
        if (!settled || !*settled) {
            return settled;
        }
    } else if (keep) {
        Result<Content> read = ReadContent(file.get(), path, kMaxSettingsFileSize, keep);
        if (!read) {
            return read.error();
        }
        if (read->length > kMaxSettingsFileSize) {
            return FileTooLarge(path, read->length);
        }
    }
    if (*renamed) {
        if (::rename(temp.path.c_str(), file.target.c_str()) != 0) {
            // Taken away by a save that locked a file put in place meanwhile.
            if (errno == ENOENT) {
                return false;
            }
            return SystemFailure(path, errno);
        }
        temp.path.clear();
        if (Status synced = SyncDirectory(DirectoryOf(file.target)); !synced) {
            return synced.error();
        }
        if (snapshot) {
            Status folded =
                FoldLateChanges(file, path, *snapshot, temp.fd->get(), std::move(made), *rewrite);
            if (!folded) {
                return folded.error();
            }
        }
        return true;
    }
    std::optional<FileDescriptor> writer;
    if (!file.writable) {
        writer.emplace(::open(file.target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
        if (writer->get() < 0) {
            return Failure(path, "файл нельзя изменить: " + Reason(errno));
        }
        struct stat opened {};
        if (::fstat(writer->get(), &opened) != 0) {
            return SystemFailure(path, errno);
        }
        if (!SameFile(opened, file.info)) {
            return false;  // replaced since it was locked
        }
    }
    Status written = WriteInPlace(writer ? writer->get() : file.get(), path, bytes, backup);
    if (!written) {
        return written.error();
    }
    return true;
}

Result<UpdateOutcome> Update(const std::string& path, const FileRewrite* rewrite,
                             std::string_view bytes) {
    Clock::duration unsettled{};
    bool cleaned = false;
    for (;;) {
        {
            LockedFile file;
            Result<bool> found = OpenLocked(path, file);
            if (!found) {
                return found.error();
            }
            if (!*found) {
                return UpdateOutcome::Missing;
            }
            if (file.locked && !cleaned) {
                RemoveStaleTemporaries(file.target);
                cleaned = true;
            }
            const auto started = Clock::now();
            Result<bool> done = Attempt(file, path, rewrite, bytes);
            if (!done) {
                return done.error();
            }
            if (*done) {
                return UpdateOutcome::Replaced;
            }
            unsettled += Clock::now() - started;
        }
        if (unsettled >= kSettleTimeout) {
            return Failure(path, "файл всё время меняет другая программа, записать его не удалось");
        }
        // Out of the lock, so that a writer of ours can finish meanwhile.
        std::this_thread::sleep_for(kQuietTime);
        unsettled += kQuietTime;
    }
}

Error OutOfMemory(const std::string& path) {
    return Failure(path, "не хватает памяти для файла");
}

// True when created; false when a file appeared at the path meanwhile.
Result<bool> CreateNewFile(const std::string& path, std::string_view bytes) {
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
        return SystemFailure(path, errno);
    }
    // Renamed while still locked: an unlocked temporary is a stale one to a save meanwhile.
    if (::renameat2(AT_FDCWD, temp.path.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST) {
            return false;
        }
        if ((errno != EINVAL && errno != ENOSYS) ||
            ::rename(temp.path.c_str(), path.c_str()) != 0) {
            return SystemFailure(path, errno);
        }
    }
    temp.path.clear();
    if (::close(temp.fd->release()) != 0) {
        return SystemFailure(path, errno);
    }
    if (Status synced = SyncDirectory(DirectoryOf(path)); !synced) {
        return synced.error();
    }
    return true;
}

}  // namespace

Error FileTooLarge(const std::string& path, std::uint64_t size) {
    return Failure(path, "файл слишком велик для файла настроек (" + std::to_string(size) +
                             " байт, допустимо не более " +
                             std::to_string(kMaxSettingsFileSize >> 20) + " МиБ)");
}

Result<UpdateOutcome> UpdateFile(const std::string& path, const FileRewrite& rewrite) {
    try {
        return Update(path, &rewrite, {});
    } catch (const std::bad_alloc&) {
        return OutOfMemory(path);
    }
}

Status OverwriteFile(const std::string& path, std::string_view bytes) {
    try {
        for (int round = 0; round < 4; ++round) {
            Result<UpdateOutcome> updated = Update(path, nullptr, bytes);
            if (!updated) {
                return updated.error();
            }
            if (*updated == UpdateOutcome::Replaced) {
                return {};
            }
            Result<bool> created = CreateNewFile(path, bytes);
            if (!created) {
                return created.error();
            }
            if (*created) {
                return {};
            }
        }
        return SystemFailure(path, EEXIST);
    } catch (const std::bad_alloc&) {
        return OutOfMemory(path);
    }
}

}  // namespace zaq
