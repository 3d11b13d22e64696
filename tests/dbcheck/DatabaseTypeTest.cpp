/*
 * Pins how the name a DBMS gives for itself is turned into a database type, and which word that
 * type has in the log.
 */
#include <gtest/gtest.h>

#include "dbcheck/DatabaseType.h"

namespace zaq::dbcheck {
namespace {

TEST(DatabaseType, DbmsNamesAreRecognisedWholeAndWithoutRegardToCase) {
    struct Case {
        const char* name;
        DatabaseType type;
    };
    const Case cases[] = {
        {"ACCESS", DatabaseType::Access},
        {"access", DatabaseType::Access},
        {"Microsoft SQL Server", DatabaseType::MsSql},
        {"MICROSOFT SQL SERVER", DatabaseType::MsSql},
        {"Oracle", DatabaseType::Oracle},
        {"MySQL", DatabaseType::MySql},
        {"MariaDB", DatabaseType::MySql},
        {"mariadb", DatabaseType::MySql},
        {"PostgreSQL", DatabaseType::Postgres},
        {"SQL Server", DatabaseType::Undefined},
        {"SQLite", DatabaseType::Undefined},
        {"PostgreSQL 15", DatabaseType::Undefined},
        {" mysql", DatabaseType::Undefined},
        {"", DatabaseType::Undefined},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole name has to match: "PostgreSQL 15" and " mysql" stay undefined although they
        // contain a known name.
        EXPECT_EQ(RecognizeDatabaseType(c.name), c.type);
    }
}

TEST(DatabaseType, MariaDbLogsAsMysql) {
    // MariaDB is recognised as the MySql type, so its own name is lost before the log word is
    // chosen.
    EXPECT_EQ(LogWord(RecognizeDatabaseType("MariaDB")), "mysql");
}

}  // namespace
}  // namespace zaq::dbcheck
