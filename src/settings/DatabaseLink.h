#pragma once

#include "settings/DataSourceEntry.h"

namespace zaq {

// What the settings store needs of the database layer, which sits above it: loading ends
// with a connection attempt, and the pages reach the data sources through the store.
// The ODBC layer installs its implementation at start-up.
class DatabaseLink {
public:
    virtual ~DatabaseLink() = default;
    // zaqDatabase selects the ZAQ connection settings, otherwise the CSS ones.
    virtual bool Connect(bool report, bool zaqDatabase) = 0;
    virtual void Disconnect() = 0;
    virtual void EnumerateDataSources(DataSourceList& list) = 0;
    virtual bool OpenOdbcAdministrator() = 0;
};

// The installed link; without one, connecting fails quietly and no data sources exist.
DatabaseLink& CurrentDatabaseLink();
void InstallDatabaseLink(DatabaseLink* link);

}  // namespace zaq
