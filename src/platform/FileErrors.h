#pragma once

#include <cstdint>
#include <string>

#include "platform/Result.h"

namespace zaq {

// A settings file is a few kilobytes; one larger than this is refused with a clear message
// rather than read whole.
inline constexpr std::uint64_t kMaxSettingsFileSize = std::uint64_t{512} << 20;

// The system's words for an errno value.
std::string Reason(int error);

// "path: what".
Error FileFailure(const std::string& path, const std::string& what);
// "path: the system's words for error".
Error SystemFailure(const std::string& path, int error);

// Every place that meets a file over kMaxSettingsFileSize says so with these words.
Error FileTooLarge(const std::string& path, std::uint64_t size);
Error OutOfMemory(const std::string& path);

}  // namespace zaq
