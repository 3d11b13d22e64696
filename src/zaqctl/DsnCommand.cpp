/*
 * Lists the ODBC data sources on stdout, one per line with its kind, collecting the text in UTF-8
 * from the store's cp1251 names and writing it in one piece.
 */
#include <cstdio>
#include <string>

#include "platform/Encoding.h"
#include "store/CSettingsStore.h"
#include "zaqctl/DbCommands.h"

int RunDsnCommand(const std::vector<std::string>& args) {
    if (!args.empty()) {
        std::fprintf(stderr, "usage: zaqctl dsn\n");
        return 2;
    }
    zaq::CSettingsStore store;
    store.EnumerateDataSources();
    std::string text;
    for (const zaq::DataSourceEntry& entry : store.DataSources()) {
        // The first entry without a name ends the list.
        if (entry.name.empty()) {
            break;
        }
        text += zaq::Cp1251ToUtf8(entry.name);
        text += entry.kind == zaq::kSystemDataSource ? "\tSystem\n" : "\tUser\n";
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    return 0;
}
