#pragma once

#include <string>
#include <string_view>

namespace zaq {

// The folder chooser behind every "..." button that picks a directory. Paths are UTF-8.
// Returns the confirmed folder, or an empty text when the operator cancelled. A folder whose
// path does not fit a 256-byte cp1251 field, or has characters cp1251 lacks, is refused with
// a message (naming field, the caption of the edit it is for, when given) and gives an empty
// text too: it is never cut or altered silently. When the settings directory lies in a Wine
// prefix, the folder goes both ways through the prefix's drive links: the chooser opens at
// the Linux folder of a stored Windows path, and returns "C:\ZAQ\out"; a folder outside
// every drive is refused with a message.
std::string ChooseFolder(std::string_view initialPath, std::string_view field = {});

}  // namespace zaq
