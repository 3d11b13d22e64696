#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/WinePrefix.h"

namespace zaq {

// How a folder goes between a path field of the settings and the folder chooser. ZAQ under
// Wine opens Windows paths: with the settings in a Wine prefix the field holds "C:\ZAQ\out"
// while the chooser works on the Linux folder behind the prefix's drive links. Paths are
// UTF-8; wine is the prefix that holds the settings, if any.

// The longest path a field holds: 256 bytes of cp1251 with the NUL.
inline constexpr std::size_t kFolderFieldLength = 255;

// Where the chooser opens for the field's text: empty for a Windows path no drive holds.
std::string FolderChooserStart(std::string_view fieldText, const std::optional<WinePrefix>& wine);

enum class FolderRefusal {
    None,
    OutsideWineDrives,
    NotCp1251,
    TooLong,
};

struct FieldFolder {
    // What the field takes; for a refused folder, the path its message shows: the Linux path
    // of one outside every drive, the field's path otherwise.
    std::string path;
    FolderRefusal refusal = FolderRefusal::None;
};

// The field's text for a folder the chooser returned, or why the field cannot take it: a path
// is never cut or altered silently.
FieldFolder FieldFolderFor(const std::string& chosen, const std::optional<WinePrefix>& wine);

}  // namespace zaq
