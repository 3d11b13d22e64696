#pragma once

#include <sql.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"

namespace zaq::db {

// The data-source definitions in the driver manager's files, read and written through the
// odbcinst API. Texts are the bytes of the files, UTF-8 in practice.

enum class DataSourceScope { User, System };

struct DataSourceSummary {
    std::string name;
    std::string driver;
    DataSourceScope scope = DataSourceScope::User;
};

struct DataSourceAttribute {
    std::string key;
    std::string value;

    bool operator==(const DataSourceAttribute&) const = default;
};

struct DataSourceDefinition {
    std::string name;
    std::string driver;
    // In file order, without the Driver entry.
    std::vector<DataSourceAttribute> attributes;
};

// The odbc.ini that unixODBC reads for this user: $ODBCINI, else ~/.odbc.ini.
std::string UserDataSourceFile();
// The system odbc.ini in the directory unixODBC fixed for this process ($ODBCSYSINI or its
// built-in one).
std::string SystemDataSourceFile();
// True when this process may change the system file (or create it).
bool SystemDataSourcesWritable();

// Data sources of one file in file order, each with its Driver entry; no file, no sources.
Result<std::vector<DataSourceSummary>> ListDataSources(DataSourceScope scope);

// The drivers of odbcinst.ini, in file order.
Result<std::vector<std::string>> InstalledDrivers();

Result<DataSourceDefinition> ReadDataSource(std::string_view name, DataSourceScope scope);

// Writes definition as the whole section of its name, replacing one of that name, and removes
// the section previousName when that is another name (a rename). Either every change lands or
// the file keeps the bytes it had.
Status WriteDataSource(const DataSourceDefinition& definition, DataSourceScope scope,
                       std::string_view previousName = {});

// Removing a name that is not defined succeeds.
Status RemoveDataSource(std::string_view name, DataSourceScope scope);

// The connection string that loads the definition's driver directly with its attributes,
// and with user and password when either is given. Values are braced where they need it.
std::string DriverConnectionString(const DataSourceDefinition& definition, std::string_view user,
                                   std::string_view password);

// SQLDriverConnect without a prompt on an allocated connection, with the string above and the
// driver's timeout keywords. The string and the driver's completed one are wiped before it
// returns.
SQLRETURN DriverConnect(SQLHDBC connection, const DataSourceDefinition& definition,
                        std::string_view user, std::string_view password);

// SQLDriverConnect without a prompt to the data source of that name, as SQLConnect would
// connect it, with the extra keywords after its own (they win over the data source's).
// User and password go in only when either is given. The string is wiped before it returns.
SQLRETURN DataSourceConnect(SQLHDBC connection, std::string_view name, std::string_view user,
                            std::string_view password,
                            const std::vector<DataSourceAttribute>& extra);

// The definition that SQLConnect would use for a name: the user's first, then the system's.
Result<DataSourceDefinition> FindDataSource(std::string_view name);

// Connects once on a connection of its own, never the process-wide one, and disconnects. The
// driver is loaded by name with the attributes as connection-string keywords, because libodbc
// keeps answering a data-source lookup from a per-process cache for a while after the file
// changed. The error is the driver's first diagnostic; the password is never part of it.
Status TestDataSource(const DataSourceDefinition& definition, std::string_view user,
                      std::string_view password);

}  // namespace zaq::db
