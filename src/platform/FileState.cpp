#include "platform/FileState.h"

#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <vector>

#include "platform/FileErrors.h"
#include "platform/ReadFully.h"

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
