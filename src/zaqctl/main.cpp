#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "db/OdbcDatabaseLink.h"
#include "platform/ProcessInfo.h"
#include "zaqctl/DbCommands.h"
#include "zaqctl/SettingsCommands.h"

namespace {

struct Command {
    std::string_view name;
    int (*run)(const std::vector<std::string>& arguments);
    std::string_view help;
};

const Command kCommands[] = {
    {"show", zaq::ctl::ShowCommand,
     "print every setting as SECTION.KEY=value, read as the GUI reads them"},
    {"set", zaq::ctl::SetCommand,
     "SECTION.KEY=VALUE ...  change settings and save them to the Windows-directory file"},
    {"dsn", RunDsnCommand, "list the ODBC data sources, system ones first"},
    {"connect", RunConnectCommand, "[zaq|css]  test the connection to the ZAQ or the CSS database"},
    {"check", RunCheckCommand,
     "[--dry-run]  check and upgrade the ZAQ database's columns and indexes"},
};

bool IsConnectionWord(std::string_view word) {
    for (std::string_view prefix : {"ODBC=", "USER=", "PASSWORD="}) {
        if (word.size() >= prefix.size() &&
            strncasecmp(word.data(), prefix.data(), prefix.size()) == 0) {
            return true;
        }
    }
    return false;
}

void Usage(std::FILE* out) {
    std::fprintf(out, "usage: zaqctl [ODBC=dsn [USER=user [PASSWORD=password]]] COMMAND ...\n\n");
    for (const Command& command : kCommands) {
        std::fprintf(out, "  %-6.*s %.*s\n", static_cast<int>(command.name.size()),
                     command.name.data(), static_cast<int>(command.help.size()),
                     command.help.data());
    }
    std::fprintf(out,
                 "\nThe settings are those of zaqsettings: ./zaqsettings.ini when it exists, else\n"
                 "ZAQ.ini in $WINDIR (or $XDG_CONFIG_HOME/zaq, or ~/.config/zaq).\n");
}

}  // namespace

int main(int argc, char** argv) {
    zaq::RecordCommandLine(argc, argv);
    // The GUI's name, so that both programs read the same local settings file.
    zaq::SetProgramName("zaqsettings");
    zaq::db::InstallOdbcDatabaseLink();

    std::vector<std::string> words(argv + 1, argv + argc);
    std::size_t first = 0;
    while (first < words.size() && IsConnectionWord(words[first])) {
        ++first;
    }
    // Loading looks for the connection words in the whole command line; it must not find
    // them inside a command's arguments, such as `set DATABASE.ODBC=x`.
    std::vector<std::string> connection{argc > 0 ? argv[0] : "zaqctl"};
    connection.insert(connection.end(), words.begin(), words.begin() + first);
    zaq::RecordCommandLine(std::move(connection));

    if (first == words.size()) {
        Usage(stderr);
        return 2;
    }
    const std::string& name = words[first];
    if (name == "--help" || name == "-h" || name == "help") {
        Usage(stdout);
        return 0;
    }
    std::vector<std::string> arguments(words.begin() + first + 1, words.end());
    for (const Command& command : kCommands) {
        if (command.name == name) {
            return command.run(arguments);
        }
    }
    std::fprintf(stderr, "zaqctl: unknown command \"%s\"\n\n", name.c_str());
    Usage(stderr);
    return 2;
}
