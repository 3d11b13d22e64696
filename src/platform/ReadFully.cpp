/*
 * Both functions run one loop over a callable that makes a single system call, so short reads and
 * interruptions are handled in one place.
 */
#include "platform/ReadFully.h"

#include <unistd.h>

#include <cerrno>

namespace zaq {
namespace {

// ReadOnce(out, size, filled) is one read of the bytes from filled on.
template <typename ReadOnce>
ssize_t Fill(char* out, std::size_t size, const ReadOnce& readOnce) {
    std::size_t filled = 0;
    while (filled < size) {
        const ssize_t n = readOnce(out + filled, size - filled, filled);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Bytes that came in before the failure are not reported; errno is still the failed
        // call's.
        if (n < 0) {
            return -1;
        }
        if (n == 0) {
            break;
        }
        filled += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(filled);
}

}  // namespace

ssize_t ReadFully(int fd, char* out, std::size_t size) {
    return Fill(out, size,
                [fd](char* to, std::size_t count, std::size_t) { return ::read(fd, to, count); });
}

ssize_t ReadFullyAt(int fd, char* out, std::size_t size, off_t offset) {
    return Fill(out, size, [fd, offset](char* to, std::size_t count, std::size_t filled) {
        // The file offset moves along with the buffer: with offset 100 and 30 bytes in, the next
        // call reads from 130.
        return ::pread(fd, to, count, offset + static_cast<off_t>(filled));
    });
}

}  // namespace zaq
