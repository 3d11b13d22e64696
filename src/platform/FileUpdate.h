#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/FileErrors.h"
#include "platform/Result.h"

namespace zaq {

enum class UpdateOutcome { Replaced, Missing };

// The new bytes of a file, made from its current ones. May be called again when the file
// changed while it ran.
using FileRewrite = std::function<Result<std::string>(std::string current)>;

// Reads the existing file at path, hands its bytes to rewrite and puts the result in its
// place. Never creates the file: Missing when there is none.
//
// Saves of this program take turns on a lock of the file. Other programs (ZAQ) take none:
// rewrite is given only a version nobody was midway through writing, and the result goes in
// only while the file still holds it, else rewrite runs again on what it holds now. The file
// keeps its owner, group, mode, ACL and extended attributes; where a new file cannot have
// them (or the directory takes no new file, or the file has other hard links) it is
// rewritten in place, recorded first so that a write cut short is completed by the next
// start or save, and with its old bytes restored on failure. A file the process may not
// write is refused and stays as it was.
Result<UpdateOutcome> UpdateFile(const std::string& path, const FileRewrite& rewrite);

// The same lock and protections for bytes that do not depend on the file's current ones.
// A missing file is created, readable and writable by its owner only.
Status OverwriteFile(const std::string& path, std::string_view bytes);

// Completes a write in place of the file at path that a killed save of this user left
// unfinished (UpdateFile does so itself).
Status CompleteInterruptedWrite(const std::string& path);

}  // namespace zaq
