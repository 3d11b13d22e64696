#pragma once

#include <cstdint>
#include <functional>
#include <string>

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
Result<UpdateOutcome> UpdateFile(const std::string& path, const FileRewrite& rewrite);

}  // namespace zaq
