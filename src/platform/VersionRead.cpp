#include "platform/VersionRead.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/FileErrors.h"
#include "platform/ReadFully.h"
#include "platform/VersionHash.h"

namespace zaq {
namespace {

constexpr std::size_t kPiece = std::size_t{1} << 16;

}  // namespace

int LeaseTypeFor(int fd) {
    return (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY ? F_RDLCK : F_WRLCK;
}

Result<std::optional<Snapshot>> ReadVersion(int fd, const std::string& path, StillnessWatch& watch,
                                            const ReadSink& sink) {
    FileLease lease(fd, LeaseTypeFor(fd));
    FileState before;
    if (::fstat(fd, &before.info) != 0) {
        return SystemFailure(path, errno);
    }
    const std::uint64_t size = before.size();
    if (size > kMaxSettingsFileSize) {
        return FileTooLarge(path, size);
    }
    sink.start(size);
    VersionHash hash;
    std::vector<char> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(size + 1, kPiece)));
    std::uint64_t got = 0;
    // One byte past the size tells a file that grew while it was read.
    while (got <= size) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(size + 1 - got, buffer.size()));
        const ssize_t n = ReadFullyAt(fd, buffer.data(), want, static_cast<off_t>(got));
        if (n < 0) {
            return SystemFailure(path, errno);
        }
        if (n == 0) {
            break;
        }
        const auto kept = static_cast<std::size_t>(
            std::min<std::uint64_t>(static_cast<std::uint64_t>(n), size - got));
        got += static_cast<std::uint64_t>(n);
        if (kept > 0) {
            const std::string_view piece(buffer.data(), kept);
            hash.Add(piece);
            sink.take(piece);
        }
    }
    FileState after;
    if (::fstat(fd, &after.info) != 0) {
        return SystemFailure(path, errno);
    }
    // Read while another program cut, wrote or grew it: never used.
    if (got != size || !(before == after)) {
        watch.Saw(std::max(size, after.size()));
        return std::optional<Snapshot>();
    }
    // A writer that opened the file meanwhile waits for the lease: what was read is the
    // version before it, but it may be about to cut the file.
    const FileLease::State how = lease.WriterWaits() ? FileLease::State::Refused : lease.state();
    // Looked at before the lease goes: any change after it is made once it has gone.
    std::optional<std::int64_t> fresh;
    if (how == FileLease::State::Held) {
        fresh = FreshStamps(fd, after);
    }
    lease.Release();
    if (watch.Judge(how, after) == Stillness::Moving) {
        return std::optional<Snapshot>();
    }
    return std::optional<Snapshot>(Snapshot{after, hash.value(), fresh});
}

}  // namespace zaq
