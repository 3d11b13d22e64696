#pragma once

#include <string>

#include "platform/FileState.h"
#include "platform/FileUpdate.h"
#include "platform/LockedFile.h"
#include "platform/Result.h"

namespace zaq {

// A writer that takes no lock may have opened the old file before the rename and written it
// after the last look: its change went to a file no name leads to any more. It is folded
// into the new file (open at made, holding written), in place, while nothing else wrote
// that one.
Status FoldLateChanges(const LockedFile& old, const std::string& path, const Snapshot& snapshot,
                       int made, std::string written, const FileRewrite& rewrite);

}  // namespace zaq
