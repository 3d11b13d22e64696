#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/FileDescriptor.h"
#include "platform/LockedFile.h"
#include "platform/Result.h"

namespace zaq {

// A bare name is in the working directory.
std::string DirectoryOf(const std::string& target);

// Makes a rename in directory durable. A directory that cannot be opened for it (no read
// right) is left to the file system's own ordering; a failed sync is an error.
Status SyncDirectory(const std::string& directory);

// A file beside the target, locked from the moment it is made, removed unless it was
// renamed into place.
struct TemporaryFile {
    std::string path;
    std::optional<FileDescriptor> fd;

    ~TemporaryFile() { Remove(); }
    void Remove();
};

// A save locks its temporary from the moment it makes it, so one that can be locked was
// left by a save that was killed.
void RemoveStaleTemporaries(const std::string& target);

// How the new bytes go in.
enum class Route {
    Rename,   // a temporary file holds them, ready to be renamed over the target
    InPlace,  // the directory takes no new file, the file has other hard links a rename
              // would cut off, or a new file could not keep its protections
};

Result<Route> WriteTemporary(const LockedFile& file, const std::string& path,
                             std::string_view bytes, TemporaryFile& temp);

enum class Creation { Created, Taken };

// A new file at path holding bytes, readable and writable by its owner only; Taken when a
// file appeared at the path meanwhile.
Result<Creation> CreateNewFile(const std::string& path, std::string_view bytes);

}  // namespace zaq
