/*
 * Edits the curve and mapping lists in place, with one pair of templates serving both. Each list
 * is three things changed together: the entry array, a parallel array of origins and the count.
 * The public functions pick the list and supply the function that fills an entry's two fields.
 * Each count is capped before it is used as an index.
 */
#include "settings/ListEditing.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "settings/ProfileFile.h"
#include "settings/Settings.h"

namespace zaq {
namespace {

// A count above kListCapacity would otherwise index past the array's end.
std::size_t Capped(std::uint16_t count) {
    return std::min<std::size_t>(count, kListCapacity);
}

template <typename Entry, typename Fill>
bool Append(std::array<Entry, kListCapacity>& list, ListOrigins& origins, std::uint16_t& count,
            Fill fill) {
    const std::size_t n = Capped(count);
    if (n >= kListCapacity) {
        return false;
    }
    // With the count at 2 the entry goes to index 2, the third position. It has no origin, and
    // clearing the old value keeps the slot from passing for a loaded entry.
    fill(list[n]);
    origins[n] = kNoOrigin;
    count = static_cast<std::uint16_t>(n + 1);
    return true;
}

template <typename Entry, typename Fill>
bool Delete(std::array<Entry, kListCapacity>& list, ListOrigins& origins, std::uint16_t& count,
            std::size_t index, Fill fill) {
    const std::size_t n = Capped(count);
    if (index >= n) {
        return false;
    }
    // With three entries and index 0, entries 1 and 2 move to 0 and 1, slot 2 gets the marker and
    // the count becomes 2. For the last entry the range is empty and only the marking happens.
    std::move(list.begin() + static_cast<std::ptrdiff_t>(index) + 1,
              list.begin() + static_cast<std::ptrdiff_t>(n),
              list.begin() + static_cast<std::ptrdiff_t>(index));
    // The origins move with their entries, so the save knows which entry went.
    std::move(origins.begin() + static_cast<std::ptrdiff_t>(index) + 1,
              origins.begin() + static_cast<std::ptrdiff_t>(n),
              origins.begin() + static_cast<std::ptrdiff_t>(index));
    fill(list[n - 1], kDeletionMarker, kDeletionMarker);
    origins[n - 1] = kNoOrigin;
    count = static_cast<std::uint16_t>(n - 1);
    return true;
}

void FillCurve(TravelTimeCurve& curve, std::string_view name, std::string_view directory) {
    curve.name = name;
    curve.directory = directory;
}

void FillMapping(DirectoryMapping& mapping, std::string_view databaseDirectory,
                 std::string_view localDirectory) {
    mapping.databaseDirectory = databaseDirectory;
    mapping.localDirectory = localDirectory;
}

}  // namespace

std::size_t CurveCount(const Settings& settings) {
    return Capped(settings.curveCount);
}

std::size_t MappingCount(const Settings& settings) {
    return Capped(settings.mappingCount);
}

bool AppendCurve(Settings& settings, std::string_view name, std::string_view directory) {
    return Append(settings.curves, settings.curveOrigins, settings.curveCount,
                  [&](TravelTimeCurve& curve) { FillCurve(curve, name, directory); });
}

bool AppendMapping(Settings& settings, std::string_view databaseDirectory,
                   std::string_view localDirectory) {
    return Append(settings.mappings, settings.mappingOrigins, settings.mappingCount,
                  [&](DirectoryMapping& mapping) {
                      FillMapping(mapping, databaseDirectory, localDirectory);
                  });
}

bool DeleteCurve(Settings& settings, std::size_t index) {
    return Delete(settings.curves, settings.curveOrigins, settings.curveCount, index, FillCurve);
}

bool DeleteMapping(Settings& settings, std::size_t index) {
    return Delete(settings.mappings, settings.mappingOrigins, settings.mappingCount, index,
                  FillMapping);
}

// Blanks are trimmed before the quotes come off, so a quoted marker with blanks inside the quotes
// does not match.
bool ReadsAsDeletionMarker(std::string_view text) {
    return ProfileValue(text) == kDeletionMarker;
}

}  // namespace zaq
