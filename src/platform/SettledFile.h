#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Result.h"

namespace zaq {

enum class SettledRead { Read, Missing };

// Reads the file at path whole, as a version that no other program was midway through
// writing: ZAQ's profile functions rewrite the file in place at any moment (truncate, then
// write, no lock). A read the file changed during is never used, nor one shorter than the
// file was moments before until the file has stood still for a second; the file is read
// again once nobody writes it, or it has stood still for a while. A write in place that a killed
// save left unfinished is completed first. Gives up with an error when the file keeps changing for
// seconds, and refuses a file larger than kMaxSettingsFileSize.
//
// start(size) comes before the first piece of every attempt: take drops what it gathered.
Result<SettledRead> ReadSettledFile(const std::string& path,
                                    const std::function<void(std::uint64_t size)>& start,
                                    const std::function<void(std::string_view piece)>& take);

// The same, whole in a string; none when there is no file.
Result<std::optional<std::string>> ReadSettledFile(const std::string& path);

}  // namespace zaq
