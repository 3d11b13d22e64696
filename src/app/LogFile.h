#pragma once

#include <string>
#include <string_view>

namespace zaq {

enum class LogFileResult { Written, OpenFailed, WriteFailed };

// Creates or empties the file and writes the text as a Windows text-mode stream would: every
// LF goes out as CR LF, and nothing is added after the last character.
LogFileResult WriteLogFile(const std::string& path, std::string_view text);

}  // namespace zaq
