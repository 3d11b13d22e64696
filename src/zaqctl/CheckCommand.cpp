#include <cstdio>
#include <string>
#include <vector>

#include "dbcheck/CheckDatabase.h"
#include "store/CSettingsStore.h"
#include "zaqctl/DbCommands.h"

// zaqctl check [--dry-run]: the settings as the GUI loads them (the connection report goes to
// stderr like every box), then the structure check with its report on stdout, byte for byte
// as the result pane holds it. Exit status 0 when every step succeeded (in a dry run: when
// nothing would change), 1 when the driver refused a statement or catalogue query (in a dry
// run also when something would change), 2 when the ZAQ database could not be connected or
// the arguments are wrong.
int RunCheckCommand(const std::vector<std::string>& args) {
    bool dryRun = false;
    for (const std::string& arg : args) {
        if (arg == "--dry-run") {
            dryRun = true;
        } else {
            std::fprintf(stderr, "zaqctl check: unknown argument \"%s\"\n", arg.c_str());
            std::fprintf(stderr,
                         "usage: zaqctl [ODBC=dsn [USER=u [PASSWORD=p]]] check [--dry-run]\n");
            return 2;
        }
    }

    bool connected = false;
    {
        zaq::CSettingsStore store;
        connected = store.Load();
    }
    // Loading connected to the ZAQ database already: a server that did not answer then is
    // not asked again.
    zaq::dbcheck::CheckSummary summary = zaq::dbcheck::CheckDatabase({.dryRun = dryRun}, connected);
    std::fflush(stdout);

    if (!summary.connected) {
        return 2;
    }
    if (summary.refused > 0 || (dryRun && summary.statements > 0)) {
        return 1;
    }
    return 0;
}
