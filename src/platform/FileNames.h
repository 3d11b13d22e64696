#pragma once

#include <string>
#include <string_view>

#include "platform/Result.h"

namespace zaq {

// The settings file is named "ZAQ.ini" in one place and "zaq.ini" in another, as on a
// file system that ignores case. An existing entry of the directory whose name matches
// without regard to ASCII case is the file; of several, the same one for every spelling;
// with none, the name as given.
std::string ResolveFileName(const std::string& directory, std::string_view name);

// What comes before the path's last '/': "/" for a name right under the root, noDirectory
// for a path without '/'.
std::string DirectoryPart(std::string_view path, std::string_view noDirectory);
// What comes after the path's last '/'; the whole path when it has none.
std::string_view NamePart(std::string_view path);

bool FileExists(const std::string& path);

Result<std::string> ReadWholeFile(const std::string& path);

// One write that either lands whole or not at all: a temporary file beside the target,
// flushed to disk, renamed over it, under the lock and with the protections of UpdateFile
// (FileUpdate.h): a file the process may not write is refused, owner, group, mode, ACL and
// extended attributes are kept, else the file is rewritten in place. A symlink is followed
// to its target.
Status ReplaceFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace zaq
