#pragma once

#include <string>
#include <string_view>

#include "platform/Result.h"

namespace zaq {

// The steps of a write in place, where a test may stop the process to see that the next
// start or save completes what it left.
enum class InPlaceStep { Recorded, PieceWritten, Written, Cut };
using InPlaceHook = void (*)(InPlaceStep);
void SetInPlaceHook(InPlaceHook hook);

// Overwrites the file open for writing at fd with bytes; backup is what it holds now. The
// write is recorded first (WriteJournal), so that one cut short by a kill or a crash is
// completed by the next start or save; one that fails is undone at once.
Status WriteInPlace(int fd, const std::string& path, std::string_view bytes,
                    std::string_view backup);

}  // namespace zaq
