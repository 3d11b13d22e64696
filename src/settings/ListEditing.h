#pragma once

#include <cstddef>
#include <string_view>

namespace zaq {

struct Settings;

// The curve and mapping lists as ZAQ keeps them: entries at positions 1 to the count without
// gaps, and a deletion leaves "KEY_FOR_DELETE" in both fields of the position it emptied so
// that the next save removes that position's keys. Indexes here count from 0.

// The count as far as the list can hold it; a file may claim more.
std::size_t CurveCount(const Settings& settings);
std::size_t MappingCount(const Settings& settings);

// Appends at position count + 1, over a marker that may stand there. False when the list is
// full. The texts are cp1251 and cut to their fields.
bool AppendCurve(Settings& settings, std::string_view name, std::string_view directory);
bool AppendMapping(Settings& settings, std::string_view databaseDirectory,
                   std::string_view localDirectory);

// Moves the entries behind index up by one, marks the position the last one held and lowers
// the count. False, and nothing changed, when index is not below the count.
bool DeleteCurve(Settings& settings, std::size_t index);
bool DeleteMapping(Settings& settings, std::size_t index);

// True when text, written as a value and read back, is the deletion marker: the reader drops
// blanks and tabs around a value and one pair of matching quotes. Such a name or directory
// would make the next save delete its entry's key.
bool ReadsAsDeletionMarker(std::string_view text);

}  // namespace zaq
