#include "platform/WriteJournal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

#include "platform/DirectoryHandle.h"
#include "platform/FileErrors.h"
#include "platform/FileLease.h"
#include "platform/FileState.h"
#include "platform/FileStillness.h"

namespace zaq {
namespace {

constexpr std::string_view kMagic = "zaq write in place 1\n";
constexpr std::string_view kSuffix = ".inplace";

// Where this user's records may be, the first one to write in first. The last lies in /tmp
// for a user with no home to write in; a kill, not a reboot, is what it is for.
std::vector<std::string> JournalDirectories() {
    std::vector<std::string> directories;
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/') {
        directories.push_back(std::string(state) + "/zaq");
    }
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        directories.push_back(std::string(home) + "/.local/state/zaq");
    }
    directories.push_back("/tmp/zaq-state-" + std::to_string(::geteuid()));
    return directories;
}

// "<device>-<inode>.inplace", in hex.
std::string KeyOf(const struct stat& file) {
    char key[64];
    std::snprintf(key, sizeof key, "%llx-%llx%.*s", static_cast<unsigned long long>(file.st_dev),
                  static_cast<unsigned long long>(file.st_ino), static_cast<int>(kSuffix.size()),
                  kSuffix.data());
    return key;
}

// The directory open, when it is one of this user's own that nobody else may write: only
// such a one keeps a record safe. One under /tmp may have been made by another user, who
// could put anything there under a record's name. -1 otherwise.
int OpenPrivateDirectory(const std::string& directory) {
    FileDescriptor dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (dir.get() < 0 || ::fstat(dir.get(), &info) != 0) {
        return -1;
    }
    if (info.st_uid != ::geteuid() || (info.st_mode & 022) != 0) {
        errno = EPERM;
        return -1;
    }
    return dir.release();
}

// Makes directory and its missing parents, private to this user.
bool MakeDirectories(const std::string& directory) {
    for (std::size_t slash = directory.find('/', 1);; slash = directory.find('/', slash + 1)) {
        const std::string part = directory.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
        if (slash == std::string::npos) {
            break;
        }
    }
    return FileDescriptor(OpenPrivateDirectory(directory)).get() >= 0;
}

// A record cut short while it was written names a file that was never touched.
void RemoveUnfinishedRecords(const std::string& directory, const std::string& key) {
    DirectoryHandle dir = OpenDirectory(directory);
    if (!dir) {
        return;
    }
    std::string prefix = ".";
    prefix += key;
    prefix += '.';
    std::vector<std::string> found;
    while (dirent* entry = ::readdir(dir.get())) {
        if (std::string_view(entry->d_name).starts_with(prefix)) {
            found.emplace_back(entry->d_name);
        }
    }
    for (const std::string& name : found) {
        FileDescriptor fd(::openat(dirfd(dir.get()), name.c_str(),
                                   O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        if (fd.get() >= 0 && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
            ::unlinkat(dirfd(dir.get()), name.c_str(), 0);
        }
    }
}

struct Record {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    std::string old;
    std::string bytes;
};

// None when the record is not one whole record.
std::optional<Record> ParseRecord(std::string_view text) {
    if (!text.starts_with(kMagic)) {
        return std::nullopt;
    }
    text.remove_prefix(kMagic.size());
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    Record record;
    unsigned long long oldSize = 0;
    unsigned long long newSize = 0;
    unsigned long long hash = 0;
    const std::string line(text.substr(0, end));
    if (std::sscanf(line.c_str(), "%llx %llx %llu %llu %llx", &record.device, &record.inode,
                    &oldSize, &newSize, &hash) != 5) {
        return std::nullopt;
    }
    text.remove_prefix(end + 1);
    const std::size_t pathEnd = text.find('\n');
    if (pathEnd == std::string_view::npos) {
        return std::nullopt;
    }
    text.remove_prefix(pathEnd + 1);
    if (text.size() != oldSize + newSize || HashOf(text) != hash) {
        return std::nullopt;
    }
    record.old = std::string(text.substr(0, oldSize));
    record.bytes = std::string(text.substr(oldSize));
    return record;
}

// Whether every byte of file is the old or the new version's byte there, and its size lies
// between theirs: what a write of one over the other, cut anywhere, leaves.
bool IsBlend(std::string_view file, std::string_view old, std::string_view bytes) {
    if (file.size() < std::min(old.size(), bytes.size()) ||
        file.size() > std::max(old.size(), bytes.size())) {
        return false;
    }
    for (std::size_t i = 0; i < file.size(); ++i) {
        if (!(i < bytes.size() && file[i] == bytes[i]) && !(i < old.size() && file[i] == old[i])) {
            return false;
        }
    }
    return true;
}

bool Overwrite(int fd, std::string_view bytes) {
    return WriteAllAt(fd, bytes, 0) && ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 &&
           ::fsync(fd) == 0;
}

// Once nobody is midway through writing the file, puts in the new version whole where it
// holds a blend of the two (the new one was made from the old one with the operator's
// change), or the old one where that fails. A blend read while another program writes the
// file may be the start of that program's own version: it is left to it.
Status PutBackOneVersion(int fd, const std::string& path, const Record& record,
                         const std::string& journalPath) {
    const bool writable = (::fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDONLY;
    const auto deadline = std::chrono::steady_clock::now() + kSettleTimeout;
    StillnessWatch watch;
    for (;;) {
        FileLease lease(fd, writable ? F_WRLCK : F_RDLCK);
        FileState before;
        if (::fstat(fd, &before.info) != 0) {
            return SystemFailure(path, errno);
        }
        std::string now;
        Result<Content> current = ReadContent(fd, path, kMaxSettingsFileSize, &now);
        if (!current) {
            return current.error();
        }
        FileState after;
        if (::fstat(fd, &after.info) != 0) {
            return SystemFailure(path, errno);
        }
        const FileLease::State how =
            lease.WriterWaits() ? FileLease::State::Refused : lease.state();
        if (before == after && watch.Judge(how, after) == Stillness::Still) {
            if (now == record.bytes || now == record.old ||
                !IsBlend(now, record.old, record.bytes)) {
                return {};
            }
            if (!writable) {
                return FileFailure(
                    path,
                    "сохранение было прервано, а изменить файл нельзя; его прежнее и "
                    "новое содержимое — в " +
                        journalPath);
            }
            // The lease keeps every other opener waiting until the bytes are in.
            if (!Overwrite(fd, record.bytes) && !Overwrite(fd, record.old)) {
                return FileFailure(
                    path, "сохранение было прервано, и дописать файл не удалось: " + Reason(errno) +
                              "; его прежнее и новое содержимое — в " + journalPath);
            }
            return {};
        }
        lease.Release();
        if (std::chrono::steady_clock::now() >= deadline) {
            return FileFailure(path,
                               "сохранение было прервано, а дописать файл нельзя: его всё время "
                               "меняет другая программа; его прежнее и новое содержимое — в " +
                                   journalPath);
        }
        std::this_thread::sleep_for(watch.Pause());
    }
}

}  // namespace

Result<WriteJournal> WriteJournal::Begin(const struct stat& file, const std::string& path,
                                         std::string_view old, std::string_view bytes) {
    const std::string key = KeyOf(file);
    int lastError = ENOENT;
    for (const std::string& directory : JournalDirectories()) {
        if (!MakeDirectories(directory)) {
            lastError = errno != 0 ? errno : EPERM;
            continue;
        }
        RemoveUnfinishedRecords(directory, key);
        std::string temporary = directory;
        temporary += "/.";
        temporary += key;
        temporary += ".XXXXXX";
        const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0) {
            lastError = errno;
            continue;
        }
        WriteJournal journal(directory + '/' + key, fd);
        // Held until the record goes: a record nobody holds was left by a write cut short.
        (void)::flock(fd, LOCK_EX);
        std::string header(kMagic);
        char line[160];
        std::snprintf(line, sizeof line, "%llx %llx %zu %zu %llx\n",
                      static_cast<unsigned long long>(file.st_dev),
                      static_cast<unsigned long long>(file.st_ino), old.size(), bytes.size(),
                      static_cast<unsigned long long>([&] {
                          ContentHash hash;
                          hash.Add(old);
                          hash.Add(bytes);
                          return hash.value;
                      }()));
        header += line;
        for (char c : path) {
            header.push_back(c == '\n' ? '?' : c);
        }
        header.push_back('\n');
        const bool written =
            WriteAllAt(fd, header, 0) && WriteAllAt(fd, old, static_cast<off_t>(header.size())) &&
            WriteAllAt(fd, bytes, static_cast<off_t>(header.size() + old.size())) &&
            ::fsync(fd) == 0 && ::rename(temporary.c_str(), journal.m_name.c_str()) == 0;
        if (!written) {
            const int error = errno;
            ::unlink(temporary.c_str());
            return FileFailure(path, "не удалось записать журнал сохранения в " + directory + ": " +
                                         Reason(error));
        }
        FileDescriptor dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir.get() < 0 || ::fsync(dir.get()) != 0) {
            const int error = errno;
            journal.Finish();
            return FileFailure(path, "не удалось записать журнал сохранения в " + directory + ": " +
                                         Reason(error));
        }
        return journal;
    }
    return FileFailure(path, "негде записать журнал сохранения: " + Reason(lastError));
}

void WriteJournal::Finish() {
    if (m_fd) {
        ::unlink(m_name.c_str());
        m_fd.reset();
    }
}

bool HasWriteJournal(const struct stat& file) {
    const std::string key = KeyOf(file);
    for (const std::string& directory : JournalDirectories()) {
        const FileDescriptor dir(OpenPrivateDirectory(directory));
        struct stat info {};
        if (dir.get() >= 0 && ::fstatat(dir.get(), key.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode)) {
            return true;
        }
    }
    return false;
}

Status RecoverInterruptedWrite(int fd, const std::string& path) {
    struct stat file {};
    if (::fstat(fd, &file) != 0) {
        return SystemFailure(path, errno);
    }
    const std::string key = KeyOf(file);
    for (const std::string& directory : JournalDirectories()) {
        const FileDescriptor dir(OpenPrivateDirectory(directory));
        if (dir.get() < 0) {
            continue;
        }
        const std::string journalPath = directory + '/' + key;
        // Not blocking: what lies under the name need not be a plain file.
        FileDescriptor journal(
            ::openat(dir.get(), key.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        if (journal.get() < 0) {
            continue;
        }
        // Held: its writer is still at work (only where the file system has no locks can
        // that be while this program's lock of the file is held).
        struct stat held {};
        struct stat named {};
        if (::fstat(journal.get(), &held) != 0 || !S_ISREG(held.st_mode) ||
            held.st_uid != ::geteuid() || ::flock(journal.get(), LOCK_EX | LOCK_NB) != 0 ||
            ::fstatat(dir.get(), key.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !SameFile(held, named)) {
            continue;
        }
        std::string text;
        Result<Content> read =
            ReadContent(journal.get(), journalPath, 2 * kMaxSettingsFileSize + 4096, &text);
        if (!read) {
            return read.error();
        }
        const std::optional<Record> record = ParseRecord(text);
        if (!record || record->device != file.st_dev || record->inode != file.st_ino) {
            ::unlinkat(dir.get(), key.c_str(), 0);
            continue;
        }
        if (Status settled = PutBackOneVersion(fd, path, *record, journalPath); !settled) {
            return settled;
        }
        ::unlinkat(dir.get(), key.c_str(), 0);
    }
    return {};
}

}  // namespace zaq
