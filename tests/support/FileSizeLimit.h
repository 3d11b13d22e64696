#pragma once

#include <sys/resource.h>

#include <csignal>

namespace zaq::test {

// Writes past bytes fail part-way for the scope, as on a full disk, also for root (EFBIG,
// with SIGXFSZ ignored).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        m_held = getrlimit(RLIMIT_FSIZE, &m_saved) == 0;
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit tiny = m_saved;
        tiny.rlim_cur = bytes;
        m_held = m_held && setrlimit(RLIMIT_FSIZE, &tiny) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // False when the limit could not be set.
    bool holds() const { return m_held; }

private:
    struct rlimit m_saved {};
    void (*m_handler)(int) = nullptr;
    bool m_held = false;
};

}  // namespace zaq::test
