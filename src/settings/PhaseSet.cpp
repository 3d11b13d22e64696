/*
 * Maps a phase set's number to its selection string inside the given settings and to its display
 * name.
 */
#include "settings/PhaseSet.h"

#include "settings/Settings.h"

namespace zaq {

FixedText<512>* PhaseSelection(Settings& settings, PhaseSet set) {
    switch (set) {
        case PhaseSet::Teleseismic:
            return &settings.teleseismicPhases;
        case PhaseSet::Regional:
            return &settings.regionalPhases;
        case PhaseSet::Local:
            return &settings.localPhases;
        // The number may come from a file and match no enumerator, so callers must check for null
        // before using the pointer.
        default:
            return nullptr;
    }
}

std::string_view PhaseSetName(PhaseSet set) {
    switch (set) {
        case PhaseSet::Teleseismic:
            return "Телесейсмический";
        case PhaseSet::Regional:
            return "Региональный";
        case PhaseSet::Local:
            return "Локальный";
        case PhaseSet::Full:
            return "Полный";
        default:
            return {};
    }
}

}  // namespace zaq
