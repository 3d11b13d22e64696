#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "dbcheck/DatabaseType.h"
#include "support/OdbcSession.h"

namespace zaq::dbcheck::test {

using zaq::test::OdbcSession;

std::string Upper(std::string text);

struct IndexFacts {
    bool unique = false;
    std::vector<std::string> columns;  // in index order, upper case
};

using Columns = std::map<std::string, std::string>;  // COLUMN -> type in the catalogue's words
using Indexes = std::map<std::string, IndexFacts>;   // INDEX (upper case) -> facts

// Each DBMS's own catalogue, read on the test's own connection.
Columns PostgresColumns(OdbcSession& s, const std::string& table);
Indexes PostgresIndexes(OdbcSession& s, const std::string& table);
Columns MariaDbColumns(OdbcSession& s, const std::string& table);
Indexes MariaDbIndexes(OdbcSession& s, const std::string& table);
Columns SqliteColumns(OdbcSession& s, const std::string& table);
Indexes SqliteIndexes(OdbcSession& s, const std::string& table);

struct Backend {
    const char* name;
    const char* dsnVariable;
    const char* userVariable;
    const char* passwordVariable;
    const char* fixture;
    DatabaseType type;
    const char* logWord;
    // SQLite is Undefined, whose ALTER and DROP forms it rejects.
    bool altersAndDrops;
    // PostgreSQL names what it was given unquoted in lower case.
    bool foldsToLower;
    Columns (*columns)(OdbcSession&, const std::string&);
    Indexes (*indexes)(OdbcSession&, const std::string&);
};

void PrintTo(const Backend& b, std::ostream* out);

extern const Backend kBackends[3];
const Backend& PostgresBackend();
const Backend& MariaDbBackend();

int Count(const std::string& text, const std::string& part);

// A case on one service: the backend's fixture loaded on the test's own connection, the
// settings leading to the same database.
class OnServices : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override;
    void TearDown() override;

    // The name as the DBMS keeps a name it was given unquoted.
    std::string Kept(const std::string& name) const;

    Columns ColumnsOf(const std::string& table) { return GetParam().columns(*session, table); }
    Indexes IndexesOf(const std::string& table) { return GetParam().indexes(*session, table); }
    // The first value of the first row; "" when there is none.
    std::string Value(const std::string& sql);

    std::unique_ptr<OdbcSession> session;
};

}  // namespace zaq::dbcheck::test
