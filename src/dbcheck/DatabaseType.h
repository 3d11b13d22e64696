#pragma once

#include <string_view>

namespace zaq::dbcheck {

// The database management system behind the connection, as the last check run found it.
enum class DatabaseType {
    Access = 0,
    MsSql = 1,
    Oracle = 2,
    MySql = 3,
    Postgres = 4,
    Undefined = 5,
};

inline constexpr DatabaseType kAllDatabaseTypes[] = {
    DatabaseType::Access, DatabaseType::MsSql,    DatabaseType::Oracle,
    DatabaseType::MySql,  DatabaseType::Postgres, DatabaseType::Undefined,
};

// The type from the DBMS name the driver reports (SQL_DBMS_NAME).
DatabaseType RecognizeDatabaseType(std::string_view dbmsName);

// The word the report uses for the type.
std::string_view LogWord(DatabaseType type);

// The column catalogue's two type words that depend on the DBMS.
struct TypeWords {
    std::string_view dateTime;
    std::string_view floating;
};
TypeWords TypeWordsFor(DatabaseType type);

// The type the last check run found, set as the run ends.
DatabaseType CurrentDatabaseType();
void SetCurrentDatabaseType(DatabaseType type);

}  // namespace zaq::dbcheck
