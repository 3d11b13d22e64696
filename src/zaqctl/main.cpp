/*
 * Splits the command line into leading connection words, a command name and that command's
 * arguments, then runs the matching row of one table. The same table feeds the usage text, the
 * per-command help and the dispatch. The connection words are recorded before any dispatch and
 * apart from the arguments, and the report console is installed as the platform only around the
 * run of a command. Help, version and usage errors return before that console exists. A command's
 * own status becomes the exit status, and 2 answers a command line that cannot be dispatched.
 */
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AsciiCase.h"
#include "platform/Platform.h"
#include "platform/ProcessInfo.h"
#include "platform/SettingsPlaces.h"
#include "zaqctl/DbCommands.h"
#include "zaqctl/ReportConsole.h"
#include "zaqctl/SettingsCommands.h"

namespace {

// One row of the command table. The views point at string literals, which live as long as the
// program; they are printed through %.*s with an explicit length because a string_view promises no
// terminating zero.
struct Command {
    std::string_view name;
    int (*run)(const std::vector<std::string>& arguments);
    std::string_view arguments;
    std::string_view summary;
    // Shown by `zaqctl COMMAND --help`: what it does and its exit statuses.
    std::string_view details;
    // One line for the overview of `zaqctl --help`.
    std::string_view statuses;
    // Decides two things in main: whether the command's help offers the connection words, and
    // whether words typed before the command are accepted or end the run with status 2. Rows that
    // leave it out, such as show, get false.
    bool takesConnectionWords = false;
};

const Command kCommands[] = {
    {"show", zaq::ctl::ShowCommand, "[--verbose]", "print every setting as SECTION.KEY=value",
     "Reads the settings as zaqsettings does at start: ./zaqsettings.ini, else ZAQ.ini in\n"
     "the Windows directory, else the built-in defaults. Never connects. With --verbose\n"
     "it first says on stderr which file it read.\n"
     "Prints every value in file order, texts in UTF-8; a password prints as ***.\n"
     "\nExit status: 0; 1 the settings file exists but cannot be read; 2 for a usage error.\n",
     "0 listed, 1 file unreadable, 2 usage"},
    {"set", zaq::ctl::SetCommand, "SECTION.KEY=VALUE ...",
     "change settings and save them to the Windows-directory file",
     "Reads ZAQ.ini of the Windows directory (never ./zaqsettings.ini), changes the named\n"
     "values and writes only those keys into the file as it is at that moment, in one\n"
     "replacement; every other key and line stays as the file holds it. List entries\n"
     "(GODOGRAPH.NAME0, DIRSMAP.DIR0, ...) can be set within their count. Numbers are decimal\n"
     "text within the field's range (counts 0 to 256); a text must fit its field and cp1251.\n"
     "An unknown key or a malformed pair is refused without echoing its value, and nothing\n"
     "is written.\n"
     "\nExit status: 0 saved; 1 not saved (a pair refused, the file missing, unreadable or\n"
     "not writable; the reason on stderr); 2 for a usage error.\n",
     "0 saved, 1 not saved, 2 usage"},
    {"dsn", RunDsnCommand, "", "list the ODBC data sources, system ones first",
     "Prints one line per data source as name<TAB>System or name<TAB>User: the system\n"
     "sources first, then the user ones, each sorted as the database pages list them.\n"
     "\nExit status: 0, or 2 for a usage error.\n",
     "0 listed, 2 usage"},
    {"connect", RunConnectCommand, "[--json] [zaq|css]",
     "test the connection to the ZAQ or the CSS database",
     "Takes the settings as zaqsettings does at start (the connection words for the ZAQ\n"
     "database, the settings file for the rest), connects to the chosen database (zaq when\n"
     "none is named) and prints the connection report (data source, user, tables) on\n"
     "stdout, or the driver's error on stderr. The password is never printed.\n"
     "With --json it prints one JSON object instead (see the README): the data source, the\n"
     "user, whether it connected, the driver's message and the tables.\n"
     "\nExit status: 0 connected; 1 not connected (also when no CSS data source is set);\n"
     "2 for a usage error.\n",
     "0 connected, 1 not connected, 2 usage", true},
    {"check", RunCheckCommand, "[--dry-run] [--json] [--verbose]",
     "check and upgrade the ZAQ database's columns and indexes",
     "Loads the settings as `show` does, connects to the ZAQ database and brings its\n"
     "columns and indexes up to the layout ZAQ expects, printing the report on stdout\n"
     "as the result pane holds it (lines ending in LF); refused statements and connection\n"
     "errors are reported on stderr, which stays empty when nothing went wrong.\n"
     "With --dry-run nothing is changed: every catalogue query runs and each statement\n"
     "that would run is printed on its own line, prefixed with \"-- \".\n"
     "With --json stdout holds one JSON object instead of the report: every step (table,\n"
     "column or index, action, statement, outcome, the driver's message) and a summary\n"
     "(see the README). With --verbose the connection report goes to stderr first.\n"
     "\nExit status: 0 every step succeeded (dry run: nothing would change); 1 a statement\n"
     "or catalogue query was refused (dry run: something would change); 2 no connection to\n"
     "the ZAQ database could be opened, or a usage error.\n",
     "0 done, 1 refused (dry run: changes due), 2 no connection, usage", true},
};

// A word shorter than the prefix does not match, and a word equal to it does, so `ODBC=` with
// nothing behind it still counts as a connection word.
bool HasPrefix(std::string_view word, std::string_view prefix) {
    return word.size() >= prefix.size() &&
           zaq::EqualsIgnoringAsciiCase(word.substr(0, prefix.size()), prefix);
}

// The equals sign is part of each prefix, so a bare `user` is no connection word and main takes it
// for the command name.
bool IsConnectionWord(std::string_view word) {
    return HasPrefix(word, "ODBC=") || HasPrefix(word, "USER=") || HasPrefix(word, "PASSWORD=");
}

// Loading takes USER= only after ODBC= and PASSWORD= only after USER=; a word it passes over
// would otherwise leave the script believing it connected as someone else.
void WarnOfIgnoredConnectionWords(const std::vector<std::string>& words) {
    // The flags follow the order of the words. `ODBC=a PASSWORD=p` warns once, as user is still
    // false at the password; `USER=u PASSWORD=p` warns twice, because an ignored USER= does not
    // set user.
    bool dataSource = false;
    bool user = false;
    for (const std::string& word : words) {
        if (HasPrefix(word, "ODBC=")) {
            dataSource = true;
        } else if (HasPrefix(word, "USER=") && !dataSource) {
            std::fprintf(stderr,
                         "zaqctl: USER= without ODBC= before it is ignored; the connection "
                         "comes from the settings file\n");
        } else if (HasPrefix(word, "USER=")) {
            user = true;
        } else if (HasPrefix(word, "PASSWORD=") && !user) {
            // The message names only the kind of word, since the word itself holds a password.
            std::fprintf(stderr, "zaqctl: PASSWORD= without USER= before it is ignored\n");
        }
    }
}

// Takes the stream because help that was asked for belongs on stdout, while the same text after a
// bad command line belongs on stderr.
void Usage(std::FILE* out) {
    std::fprintf(out,
                 "usage: zaqctl COMMAND ...\n"
                 "       zaqctl [ODBC=dsn [USER=user [PASSWORD=password]]] connect|check ...\n\n");
    for (const Command& command : kCommands) {
        // Name and arguments are joined so that one %-30s pads them as a single column. A longer
        // text is not cut but pushes its summary to the right, as the 38 characters of the check
        // row do.
        std::string line = std::string(command.name) + " " + std::string(command.arguments);
        std::fprintf(out, "  %-30s %.*s\n", line.c_str(), static_cast<int>(command.summary.size()),
                     command.summary.data());
        std::fprintf(out, "  %-30s exit status: %.*s\n", "",
                     static_cast<int>(command.statuses.size()), command.statuses.data());
    }
    std::fprintf(out,
                 "\nConnection words go before connect or check. `zaqctl COMMAND --help` "
                 "describes a\ncommand and its exit statuses; `zaqctl --version` prints the "
                 "version.\n");
    std::fprintf(out, "\n%s", zaq::kSettingsPlaces);
}

}  // namespace

int main(int argc, char** argv) {
    // The GUI's name, so that both programs read the same local settings file.
    zaq::SetProgramName("zaqsettings");

    std::vector<std::string> words(argv + 1, argv + argc);
    std::size_t first = 0;
    // Counts only the unbroken run of connection words at the start. For `ODBC=a USER=u check
    // --json` it stops at 2, so words[2] is the command and words[3] its argument.
    while (first < words.size() && IsConnectionWord(words[first])) {
        ++first;
    }
    // Loading looks for the connection words in the whole command line; it must not find
    // them inside a command's arguments, such as `set DATABASE.ODBC=x`.
    std::vector<std::string> connection{argc > 0 ? argv[0] : "zaqctl"};
    // The program's path stays in front, as in a real argv. With first at 0 nothing is added and
    // the record holds the path alone.
    connection.insert(connection.end(), words.begin(), words.begin() + first);
    zaq::RecordCommandLine(std::move(connection));

    // Also true when only connection words were typed, as in `ODBC=a`.
    if (first == words.size()) {
        Usage(stderr);
        return 2;
    }
    const std::string& name = words[first];
    // Tested before the table and after the connection words were skipped, so `ODBC=a --help`
    // prints the usage too.
    if (name == "--help" || name == "-h" || name == "help") {
        Usage(stdout);
        return 0;
    }
    if (name == "--version" || name == "-V") {
        std::printf("zaqctl %s\n", ZAQ_VERSION);
        return 0;
    }
    std::vector<std::string> arguments(words.begin() + first + 1, words.end());
    for (const Command& command : kCommands) {
        if (command.name != name) {
            continue;
        }
        // A help word anywhere among the arguments wins over running the command. The loop also
        // stands before the check of the connection words, so `ODBC=a show --help` prints the help
        // and returns 0.
        for (const std::string& argument : arguments) {
            if (argument == "--help" || argument == "-h") {
                // Only the commands that take the connection words offer them.
                std::printf("usage: zaqctl %s%.*s%s%.*s\n\n%.*s",
                            command.takesConnectionWords
                                ? "[ODBC=dsn [USER=user [PASSWORD=password]]] "
                                : "",
                            static_cast<int>(command.name.size()), command.name.data(),
                            command.arguments.empty() ? "" : " ",
                            static_cast<int>(command.arguments.size()), command.arguments.data(),
                            static_cast<int>(command.details.size()), command.details.data());
                return 0;
            }
        }
        if (first > 0 && !command.takesConnectionWords) {
            std::fprintf(stderr,
                         "zaqctl: %s works on the settings file alone; connection words "
                         "(ODBC=, USER=, PASSWORD=) are for connect and check\n",
                         name.c_str());
            return 2;
        }
        WarnOfIgnoredConnectionWords({words.begin(), words.begin() + first});
        // The console is a local whose address goes to InstallPlatform, so it is withdrawn with
        // nullptr before the scope ends; a pointer kept longer would dangle. Finish runs while the
        // console is still installed.
        zaq::ctl::ReportConsole console;
        zaq::InstallPlatform(&console);
        const int status = command.run(arguments);
        console.Finish();
        zaq::InstallPlatform(nullptr);
        return status;
    }
    // Command names are compared exactly, so `Show` ends here although connection words ignore
    // case.
    std::fprintf(stderr, "zaqctl: unknown command \"%s\"\n\n", name.c_str());
    Usage(stderr);
    return 2;
}
