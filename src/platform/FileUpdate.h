#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/Result.h"

namespace zaq {

// A settings file is a few kilobytes; one larger than this is refused with a clear message
// rather than read whole.
inline constexpr std::uint64_t kMaxSettingsFileSize = std::uint64_t{512} << 20;

enum class UpdateOutcome { Replaced, Missing };

// The new bytes of a file, made from its current ones. May be called again when the file
// changed while it ran.
using FileRewrite = std::function<Result<std::string>(std::string current)>;

// Reads the existing file at path, hands its bytes to rewrite and puts the result in its
// place. Never creates the file: Missing when there is none.
//
// Saves of this program take turns on a lock of the file. Other programs (ZAQ) take none:
// the result replaces the file only while it still holds the bytes rewrite was given and
// has been still for a moment, else rewrite runs again on what it holds now. The file keeps
// its owner, group, mode, ACL and extended attributes; where a new file cannot have them
// (or the directory takes no new file, or the file has other hard links) it is rewritten in
// place with its old bytes restored on failure. A file the process may not write is refused
// and stays as it was.
Result<UpdateOutcome> UpdateFile(const std::string& path, const FileRewrite& rewrite);

// The same lock and protections for bytes that do not depend on the file's current ones.
// A missing file is created, readable and writable by its owner only.
Status OverwriteFile(const std::string& path, std::string_view bytes);

Error FileTooLarge(const std::string& path, std::uint64_t size);

}  // namespace zaq
