#pragma once

namespace zaq {

// Where the two programs look for the settings file, in order, for their --help; the order is
// WindowsDirectory's.
inline constexpr const char* kSettingsPlaces =
    "The settings are read from ./zaqsettings.ini when it exists, else from ZAQ.ini (the name\n"
    "in any case) in the Windows directory, the first of:\n"
    "  1. $WINDIR, when set and not empty\n"
    "  2. $WINEPREFIX/drive_c/windows, when WINEPREFIX is set and not empty\n"
    "  3. $XDG_CONFIG_HOME/zaq (~/.config/zaq without it), when ZAQ.ini is there\n"
    "  4. ~/.wine/drive_c/windows, when ZAQ.ini is there\n"
    "  5. $XDG_CONFIG_HOME/zaq (~/.config/zaq) otherwise\n"
    "Saving writes only ZAQ.ini of the Windows directory, and never creates it.\n";

}  // namespace zaq
