/*
 * Maps a phase set number, held as a plain int, to the settings text with its selection and to its
 * display name. Numbers outside the known sets fall through to null or an empty name.
 */
#include "pages/PhaseSet.h"

#include "settings/Settings.h"

namespace zaq {

FixedText<512>* PhaseSelection(Settings& settings, int set) {
    switch (set) {
        case static_cast<int>(PhaseSet::Teleseismic):
            return &settings.teleseismicPhases;
        case static_cast<int>(PhaseSet::Regional):
            return &settings.regionalPhases;
        case static_cast<int>(PhaseSet::Local):
            return &settings.localPhases;
        default:
            // Full ends here too: it has a name but no selection text, so callers must check for
            // null.
            return nullptr;
    }
}

std::string_view PhaseSetName(int set) {
    switch (set) {
        case static_cast<int>(PhaseSet::Teleseismic):
            return "Телесейсмический";
        case static_cast<int>(PhaseSet::Regional):
            return "Региональный";
        case static_cast<int>(PhaseSet::Local):
            return "Локальный";
        case static_cast<int>(PhaseSet::Full):
            return "Полный";
        default:
            return {};
    }
}

}  // namespace zaq
