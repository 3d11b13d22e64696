#pragma once

#include "settings/DatabaseLink.h"

namespace zaq::db {

// The settings layer's way up to the ODBC connection and data-source list.
class OdbcDatabaseLink : public DatabaseLink {
public:
    bool Connect(bool report, bool zaqDatabase) override;
    void Disconnect() override;
    void EnumerateDataSources(DataSourceList& list) override;
    bool OpenOdbcAdministrator() override;
};

// Called by each executable at start, before anything loads settings.
void InstallOdbcDatabaseLink();

}  // namespace zaq::db
