#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

#include "platform/FileDescriptor.h"
#include "platform/Result.h"

namespace zaq {

// The file to update, locked against the other saves of this program (flock of the file
// itself). Read-only where it can be, so that a read lease sees whether another program has
// the file open for writing; open for writing where the file is to be written in place
// through it, or where the file system locks or writes only through such a descriptor.
struct LockedFile {
    std::optional<FileDescriptor> fd;
    std::string target;  // the path with symlinks resolved
    struct stat info {};
    bool locked = false;  // false on a file system without locks
    bool writable = false;

    int get() const { return fd->get(); }
};

enum class Found { Locked, Missing };

// Waits, within a bound, for the lock of the regular file at path; Missing when there is
// none. A file this process may not write is refused before anything is touched.
Result<Found> OpenLocked(const std::string& path, bool writable, LockedFile& file);

}  // namespace zaq
