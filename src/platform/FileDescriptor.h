#pragma once

#include <unistd.h>

#include <utility>

namespace zaq {

// Owns a POSIX file descriptor and closes it on destruction.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_fd; }
    // Hands the descriptor over, e.g. to close it with its result checked.
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

}  // namespace zaq
