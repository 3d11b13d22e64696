/*
 * Overwrites an open file in a fixed order: check the size limit, reserve room, record, write,
 * cut, flush. The record is begun before the first byte changes and finished only once the new
 * bytes, or the restored old ones, are flushed. A process-wide hook is called between the steps.
 */
#include "platform/InPlaceWrite.h"

#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "platform/FileErrors.h"
#include "platform/FileState.h"
#include "platform/WriteJournal.h"

namespace zaq {
namespace {

constexpr std::size_t kPiece = std::size_t{1} << 16;

std::atomic<InPlaceHook> g_hook{nullptr};

void Step(InPlaceStep step) {
    // Loaded once, so that a hook cleared by another thread after the test is not called as null.
    if (InPlaceHook hook = g_hook.load()) {
        hook(step);
    }
}

// A process limit on file sizes (ulimit -f) ends the process with SIGXFSZ midway through a
// write past it: such a write is refused before it starts.
bool WithinSizeLimit(std::uint64_t size) {
    struct rlimit limit {};
    return ::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
           size <= limit.rlim_cur;
}

// Goes out in pieces of 65536 bytes: 150000 bytes make 65536, 65536 and 18928, with the hook
// called after each.
bool WriteInPieces(int fd, std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
        if (!WriteAllAt(fd, bytes.substr(at, kPiece), static_cast<off_t>(at))) {
            return false;
        }
        Step(InPlaceStep::PieceWritten);
    }
    return true;
}

}  // namespace

void SetInPlaceHook(InPlaceHook hook) {
    g_hook.store(hook);
}

Status WriteInPlace(int fd, const std::string& path, std::string_view bytes,
                    std::string_view backup) {
    // The record holds both versions.
    if (!WithinSizeLimit(std::max(bytes.size(), backup.size()) + bytes.size() + backup.size() +
                         4096)) {
        return FileFailure(path,
                           "файл не записан: он больше, чем позволяет ограничение размера файлов "
                           "(ulimit -f)");
    }
    // Room first, so that a full disk stops the write before it starts.
    if (bytes.size() > backup.size() &&
        ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size())) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS) {
        // Nothing is recorded or overwritten yet, and KEEP_SIZE left the length alone, so the old
        // contents stand. A file system without fallocate goes on without the reservation.
        return SystemFailure(path, errno);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return SystemFailure(path, errno);
    }
    Result<WriteJournal> journal = WriteJournal::Begin(info, path, backup, bytes);
    if (!journal) {
        return journal.error();
    }
    Step(InPlaceStep::Recorded);
    if (WriteInPieces(fd, bytes)) {
        Step(InPlaceStep::Written);
        // Needed when the new text is shorter: the tail of the old one would otherwise follow it.
        if (::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0) {
            Step(InPlaceStep::Cut);
            if (::fsync(fd) == 0) {
                journal->Finish();
                return {};
            }
        }
    }
    // Saved before the restoring calls below can overwrite it: the message has to name the first
    // failure.
    const int error = errno;
    const bool restored = WriteAllAt(fd, backup, 0) &&
                          ::ftruncate(fd, static_cast<off_t>(backup.size())) == 0 &&
                          ::fsync(fd) == 0;
    // When restoring failed too, the record stays, since the file may now hold a mix of both
    // versions.
    if (restored) {
        journal->Finish();
    }
    std::string what = Reason(error);
    if (restored) {
        what += "; прежнее содержимое файла восстановлено";
    } else {
        what += "; прежнее содержимое файла вернуть не удалось, оно и новое — в " +
                journal->name() + ", следующий запуск или сохранение допишет файл";
    }
    return FileFailure(path, what);
}

}  // namespace zaq
