#include "platform/FileState.h"

#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <vector>

#include "platform/FileErrors.h"
#include "platform/ReadFully.h"
#include "platform/VersionHash.h"

namespace zaq {
namespace {

constexpr std::size_t kChunk = std::size_t{1} << 16;

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool FileState::operator==(const FileState& other) const {
    return SameFile(info, other.info) && info.st_size == other.info.st_size &&
           SameTime(info.st_mtim, other.info.st_mtim) && SameTime(info.st_ctim, other.info.st_ctim);
}

std::optional<std::int64_t> WallClockOffset() {
    // The coarse clocks move together at each tick: two looks at the monotonic one in the
    // same tick make the difference exact.
    for (int tries = 0; tries < 4; ++tries) {
        timespec before{}, wall{}, after{};
        clock_gettime(CLOCK_MONOTONIC_COARSE, &before);
        clock_gettime(CLOCK_REALTIME_COARSE, &wall);
        clock_gettime(CLOCK_MONOTONIC_COARSE, &after);
        if (SameTime(before, after)) {
            return (std::int64_t{wall.tv_sec} - before.tv_sec) * 1'000'000'000 +
                   (std::int64_t{wall.tv_nsec} - before.tv_nsec);
        }
    }
    return std::nullopt;
}

std::optional<std::int64_t> FreshStamps(int fd, const FileState& state) {
    // Only these stamp every change of the bytes, through write, truncation, fallocate or a
    // shared mapping, with the kernel's own clock (a server's, on a network file system;
    // none at all, on tmpfs, for a write through a mapping). Of them ext4 keeps nanoseconds
    // only where its inodes have room: a change time of a whole second says it may not.
    struct statfs where {};
    if (::fstatfs(fd, &where) != 0 ||
        (where.f_type != EXT4_SUPER_MAGIC && where.f_type != BTRFS_SUPER_MAGIC &&
         where.f_type != XFS_SUPER_MAGIC) ||
        state.info.st_ctim.tv_nsec == 0) {
        return std::nullopt;
    }
    const std::optional<std::int64_t> offset = WallClockOffset();
    // A change stamps a time no earlier than the coarse clock when it is made: once that is
    // past the file's change time, no later change can stamp the same one.
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    const bool past =
        now.tv_sec > state.info.st_ctim.tv_sec ||
        (now.tv_sec == state.info.st_ctim.tv_sec && now.tv_nsec > state.info.st_ctim.tv_nsec);
    if (!past || offset != WallClockOffset()) {
        return std::nullopt;
    }
    return offset;
}

std::chrono::nanoseconds SinceChange(const FileState& state) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return std::chrono::seconds(now.tv_sec - state.info.st_mtim.tv_sec) +
           std::chrono::nanoseconds(now.tv_nsec - state.info.st_mtim.tv_nsec);
}

void ContentHash::Add(std::string_view bytes) {
    for (unsigned char c : bytes) {
        value = (value ^ c) * 1099511628211ULL;
    }
}

std::uint64_t HashOf(std::string_view bytes) {
    ContentHash hash;
    hash.Add(bytes);
    return hash.value;
}

Result<Content> ReadContent(int fd, const std::string& path, std::uint64_t limit,
                            std::string* keep) {
    VersionHash hash;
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
    return Content{hash.value(), length};
}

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

}  // namespace zaq
