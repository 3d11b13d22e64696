#pragma once

#include <optional>

#include "dbcheck/CheckRun.h"
#include "dbcheck/DatabaseType.h"

namespace zaq::dbcheck {

struct CheckOptions {
    // Read every catalogue, change nothing: the statements go to the report after "-- ".
    bool dryRun = false;
};

// The whole structure check, written to the report through AppendLog. It first connects to
// the ZAQ database from the ZAQ settings (an error box when that fails, and the run goes on
// finding no connection) and disconnects at its end. Emptying and showing the result pane is
// the caller's part. connectedJustNow is the outcome of a connect to the ZAQ database that
// the caller made just now (loading the settings makes one): the check then works on that
// connection, or finds none, instead of logging in a second time.
CheckSummary CheckDatabase(const CheckOptions& options = {},
                           std::optional<bool> connectedJustNow = std::nullopt);

// The DBMS behind the process-wide connection; Undefined when it cannot be asked.
DatabaseType GetDatabaseType();

}  // namespace zaq::dbcheck
