/*
 * Turns a selection string into one tick per table entry and back; a round trip normalizes it, so
 * "S;P;S" comes back as "P;S;".
 */
#include "settings/PhaseNames.h"

#include <algorithm>

namespace zaq {

PhaseTicks ParsePhaseSelection(std::string_view selection) {
    PhaseTicks ticks{};
    while (!selection.empty()) {
        const std::size_t end = selection.find(';');
        // Without a further ";" end is npos, and substr then takes all that is left.
        const std::string_view name = selection.substr(0, end);
        const auto* found = std::find(kPhaseNames.begin(), kPhaseNames.end(), name);
        if (!name.empty() && found != kPhaseNames.end()) {
            ticks[static_cast<std::size_t>(found - kPhaseNames.begin())] = true;
        }
        if (end == std::string_view::npos) {
            break;
        }
        // Drops the name with its ";", so the loop always advances, even past an empty name.
        selection.remove_prefix(end + 1);
    }
    return ticks;
}

std::string BuildPhaseSelection(const PhaseTicks& ticks) {
    std::string selection;
    for (std::size_t i = 0; i < kPhaseCount; ++i) {
        if (ticks[i]) {
            selection += kPhaseNames[i];
            selection += ';';
        }
    }
    return selection;
}

}  // namespace zaq
