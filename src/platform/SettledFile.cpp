#include "platform/SettledFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <new>
#include <thread>

#include "platform/FileDescriptor.h"
#include "platform/FileErrors.h"
#include "platform/FileStillness.h"
#include "platform/FileUpdate.h"
#include "platform/VersionRead.h"
#include "platform/WriteJournal.h"

namespace zaq {

Result<SettledRead> ReadSettledFile(const std::string& path,
                                    const std::function<void(std::uint64_t size)>& start,
                                    const std::function<void(std::string_view piece)>& take) {
    const auto deadline = std::chrono::steady_clock::now() + kSettleTimeout;
    StillnessWatch watch;
    bool recovered = false;
    const ReadSink sink{start, take};
    for (;;) {
        // Opened afresh each time: a file replaced by rename is read as it is now.
        FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
        if (fd.get() < 0) {
            if (errno == ENOENT || errno == ENOTDIR) {
                return SettledRead::Missing;
            }
            return SystemFailure(path, errno);
        }
        struct stat info {};
        if (::fstat(fd.get(), &info) != 0) {
            return SystemFailure(path, errno);
        }
        if (!S_ISREG(info.st_mode)) {
            return SystemFailure(path, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
        }
        watch.Saw(static_cast<std::uint64_t>(info.st_size));
        if (!recovered && HasWriteJournal(info)) {
            // A reader may find the file as a killed save left it: half the new bytes.
            recovered = true;
            // A file this user may not write can only be told stale or half written. Else
            // this descriptor goes first: it would keep the lease that shows other writers
            // from being had.
            Status completed = ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0
                                   ? RecoverInterruptedWrite(fd.get(), path)
                                   : (::close(fd.release()), CompleteInterruptedWrite(path));
            if (!completed) {
                return completed.error();
            }
            continue;
        }
        Result<std::optional<Snapshot>> read = ReadVersion(fd.get(), path, watch, sink);
        if (!read) {
            return read.error();
        }
        if (read->has_value()) {
            return SettledRead::Read;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return FileFailure(path,
                               "файл всё время меняет другая программа, прочитать его не удалось");
        }
        std::this_thread::sleep_for(watch.Pause());
    }
}

Result<std::optional<std::string>> ReadSettledFile(const std::string& path) {
    try {
        std::string bytes;
        Result<SettledRead> read = ReadSettledFile(
            path,
            [&](std::uint64_t size) {
                bytes.clear();
                bytes.reserve(static_cast<std::size_t>(size));
            },
            [&](std::string_view piece) { bytes.append(piece); });
        if (!read) {
            return read.error();
        }
        if (*read == SettledRead::Missing) {
            return std::optional<std::string>();
        }
        return std::optional<std::string>(std::move(bytes));
    } catch (const std::bad_alloc&) {
        return OutOfMemory(path);
    }
}

}  // namespace zaq
