#pragma once

#include <cstdint>
#include <string_view>

#include "settings/FixedText.h"

namespace zaq {

struct Settings;

// The number of a phase set as the file's ACTIVE key holds it. Only the first three have a
// list of their own.
enum class PhaseSet : std::int16_t { Teleseismic = 0, Regional = 1, Local = 2, Full = 3 };

// The selection string of set, or nullptr for a set without a list (Full, or any other number
// the file may hold).
FixedText<512>* PhaseSelection(Settings& settings, PhaseSet set);

// The set's name as its radio button and its list's window title show it (UTF-8); empty for a
// number that names no set.
std::string_view PhaseSetName(PhaseSet set);

}  // namespace zaq
