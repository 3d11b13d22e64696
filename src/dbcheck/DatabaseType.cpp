/*
 * Turns the DBMS name a driver reports into a DatabaseType through a small table, and a
 * DatabaseType into report and column type words. Recognition stores nothing: the current type is
 * a separate value shared by the whole process, which reads Undefined until SetCurrentDatabaseType
 * is first called.
 */
#include "dbcheck/DatabaseType.h"

#include "platform/AsciiCase.h"

namespace zaq::dbcheck {
namespace {

struct Recognised {
    std::string_view dbmsName;
    DatabaseType type;
};

// In this order; the first equal name wins. MariaDB's driver names its server "MariaDB",
// which speaks MySQL's statements.
constexpr Recognised kRecognised[] = {
    {"access", DatabaseType::Access},       {"Microsoft SQL Server", DatabaseType::MsSql},
    {"oracle", DatabaseType::Oracle},       {"mysql", DatabaseType::MySql},
    {"postgresql", DatabaseType::Postgres}, {"MariaDB", DatabaseType::MySql},
};

DatabaseType g_current = DatabaseType::Undefined;

}  // namespace

// Whole names are compared, without regard to ASCII case: "MySQL" gives MySql, while a name with
// anything added to it gives Undefined.
DatabaseType RecognizeDatabaseType(std::string_view dbmsName) {
    for (const Recognised& r : kRecognised) {
        if (EqualsIgnoringAsciiCase(dbmsName, r.dbmsName)) {
            return r.type;
        }
    }
    return DatabaseType::Undefined;
}

std::string_view LogWord(DatabaseType type) {
    switch (type) {
        case DatabaseType::Access:
            return "access";
        case DatabaseType::MsSql:
            return "MS SQL Server";
        case DatabaseType::Oracle:
            return "oracle";
        case DatabaseType::MySql:
            return "mysql";
        case DatabaseType::Postgres:
            return "postgres";
        case DatabaseType::Undefined:
            break;
    }
    return "undefined";
}

// Access, MySql and Undefined leave the switch for the shared return at the end, so an
// unrecognised DBMS gets DATETIME and DOUBLE.
TypeWords TypeWordsFor(DatabaseType type) {
    switch (type) {
        case DatabaseType::MsSql:
            return {"DATETIME", "FLOAT"};
        case DatabaseType::Oracle:
        case DatabaseType::Postgres:
            return {"DATE", "FLOAT"};
        case DatabaseType::Access:
        case DatabaseType::MySql:
        case DatabaseType::Undefined:
            break;
    }
    return {"DATETIME", "DOUBLE"};
}

DatabaseType CurrentDatabaseType() {
    return g_current;
}

void SetCurrentDatabaseType(DatabaseType type) {
    g_current = type;
}

}  // namespace zaq::dbcheck
