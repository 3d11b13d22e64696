/*
 * Takes write permission from a file for a scope and, under root, switches the effective user as
 * well, since root is not bound by permission bits.
 */
#include "support/ReadOnlyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zaq::test {
namespace {

constexpr uid_t kNobody = 65534;

}  // namespace

ReadOnlyFile::ReadOnlyFile(const std::string& directory, const std::string& path) : m_path(path) {
    chmod(directory.c_str(), 0755);
    chmod(m_path.c_str(), 0444);
    if (geteuid() == 0) {
        m_dropped = seteuid(kNobody) == 0;
    }
}

ReadOnlyFile::~ReadOnlyFile() {
    // Root must come back before the chmod, which only the file's owner or root may do.
    if (m_dropped) {
        (void)seteuid(0);
    }
    chmod(m_path.c_str(), 0644);
}

bool ReadOnlyFile::holds() const {
    const int fd = open(m_path.c_str(), O_WRONLY);
    if (fd >= 0) {
        close(fd);
        return false;
    }
    return true;
}

}  // namespace zaq::test
