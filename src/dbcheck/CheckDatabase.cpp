/*
 * Runs the structure check from connect to disconnect: it asks the server's type, has each
 * catalogued column ensured, passes the known index names to the dropping step, and then creates
 * the indexes that CheckIndex does not find. One CheckRun goes through these steps and carries the
 * connection state, the table answers and the counts that become the returned summary. The type
 * must be set before LimitLockWaits, which picks its settings by it. A lost connection skips the
 * remaining steps but not the closing ones.
 */
#include "dbcheck/CheckDatabase.h"

#include <sqlext.h>

#include <string>

#include "db/OdbcHandle.h"
#include "db/ProcessConnection.h"
#include "dbcheck/AppendLog.h"
#include "dbcheck/Catalogue.h"
#include "dbcheck/ColumnCheck.h"
#include "dbcheck/IndexCheck.h"
#include "store/CSettingsStore.h"

namespace zaq::dbcheck {

DatabaseType GetDatabaseType() {
    SQLCHAR name[128] = {};
    SQLSMALLINT length = 0;
    SQLRETURN rc =
        SQLGetInfo(db::ProcessConnectionHandle(), SQL_DBMS_NAME, name, sizeof name, &length);
    if (!db::Succeeded(rc)) {
        return DatabaseType::Undefined;
    }
    return RecognizeDatabaseType(reinterpret_cast<const char*>(name));
}

CheckSummary CheckDatabase(const CheckOptions& options, std::optional<bool> connectedJustNow) {
    CheckRun run(options.dryRun);
    // Whatever the last Connect left open (nothing yet, a connection the previous run closed,
    // the CSS database after its test) is not what the check may alter.
    run.SetConnected(connectedJustNow ? *connectedJustNow : CSettingsStore::Connect(false, true));

    std::string schema;
    std::string message = "Trying to get database type...\r\nDatabase type: ";
    const DatabaseType type = GetDatabaseType();
    run.SetType(type);
    TypeWords words = TypeWordsFor(type);
    message += LogWord(type);
    message += "\r\n";
    AppendLog(message);
    run.ReadDriverInfo();
    run.LimitLockWaits();

    // A lost connection fails every later step: one line says so instead of a box each.
    auto stopped = [&] {
        if (run.Lost()) {
            AppendLog("\r\nThe connection to the database was lost: the check stopped.\r\n");
        }
        return run.Lost();
    };
    // The steps sit in a lambda called on the spot, so its returns leave only the steps:
    // Disconnect and the summary still follow.
    [&] {
        for (const ColumnEntry& entry : ColumnCatalogue()) {
            EnsureColumn(entry.table, entry.column, WantedType(entry, words), run);
            if (stopped()) {
                return;
            }
        }
        AppendLog("\r\nChecking indexes...\r\n");
        for (const KnownIndexes& known : KnownIndexCatalogue()) {
            DropStrayIndexes(known.table, known.names, run);
            if (stopped()) {
                return;
            }
        }
        AppendLog("\r\n");
        for (const IndexEntry& entry : IndexCatalogue()) {
            if (!CheckIndex(entry.table, entry.index, schema, entry.columns, run)) {
                CreateIndex(entry.table, entry.index, schema, entry.columns, run);
            }
            if (stopped()) {
                return;
            }
        }
        AppendLog("\r\nChecking complete...");
    }();

    CSettingsStore::Disconnect();
    // The type found at the start is used here, because the connection that could be asked is
    // closed by now.
    SetCurrentDatabaseType(type);
    return run.Summary();
}

}  // namespace zaq::dbcheck
