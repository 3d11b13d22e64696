#pragma once

#include <string>
#include <vector>

namespace zaq {

// What the process knows of itself. The command line is recorded once by main(); tests may
// record their own.
void RecordCommandLine(int argc, const char* const* argv);
void RecordCommandLine(std::vector<std::string> arguments);

// The whole argument list, the program's own path first.
const std::vector<std::string>& CommandLineArguments();

// The arguments after the program's own name as one text, separated by single blanks.
std::string CommandLineText();

// The directory that stands in for the Windows directory: $WINDIR when set and not empty;
// else $WINEPREFIX/drive_c/windows when WINEPREFIX is set; else $XDG_CONFIG_HOME/zaq (or
// ~/.config/zaq) when a settings file is there; else ~/.wine/drive_c/windows when one is
// there; else $XDG_CONFIG_HOME/zaq (or ~/.config/zaq).
std::string WindowsDirectory();

std::string WorkingDirectory();

// The program's name without directory and extension. It names the local settings file and
// captions some message boxes; zaqctl takes the GUI's name so both read the same local file.
std::string ProgramName();
void SetProgramName(std::string name);
// The running executable's own name, whatever SetProgramName said: what a console message
// starts with.
std::string ExecutableName();

}  // namespace zaq
