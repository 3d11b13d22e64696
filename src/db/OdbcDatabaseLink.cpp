/*
 * Forwards the settings layer's calls unchanged to the namespace's free functions; one instance
 * serves the whole process.
 */
#include "db/OdbcDatabaseLink.h"

#include "db/DataSources.h"
#include "db/ProcessConnection.h"

namespace zaq::db {

bool OdbcDatabaseLink::Connect(bool report, bool zaqDatabase) {
    // The qualifier matters: the bare name would find this member again and recurse.
    return db::Connect(report, zaqDatabase);
}

void OdbcDatabaseLink::Disconnect() {
    db::Disconnect();
}

void OdbcDatabaseLink::EnumerateDataSources(DataSourceList& list) {
    db::EnumerateDataSources(list);
}

bool OdbcDatabaseLink::OpenOdbcAdministrator() {
    return db::OpenOdbcAdministrator();
}

void InstallOdbcDatabaseLink() {
    static OdbcDatabaseLink link;
    InstallDatabaseLink(&link);
}

}  // namespace zaq::db
