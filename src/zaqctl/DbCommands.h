#pragma once

#include <string>
#include <vector>

// zaqctl dsn: the data-source list as the pages show it, "name<TAB>System|User" per line.
// args are the words after the command's name. Exit status 0, or 2 for a usage error.
int RunDsnCommand(const std::vector<std::string>& args);

// zaqctl connect [zaq|css]: the settings as Load takes them (connection words first), then a
// connection test of the chosen database. The report goes to stdout, an error to stderr. Exit
// status 0 when connected, 1 when not, 2 for a usage error.
int RunConnectCommand(const std::vector<std::string>& args);

// zaqctl check [--dry-run]: Load as the GUI does, then the structure check with its report on
// stdout. Exit status 0 when every step succeeded (in a dry run: nothing would change), 1 when
// something was refused (or would change), 2 without a ZAQ connection or for a usage error.
int RunCheckCommand(const std::vector<std::string>& args);
