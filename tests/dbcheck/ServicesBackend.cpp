/*
 * Gives the tests one view of three databases: a pair of readers per DBMS queries its catalogue
 * through OdbcSession and turns the rows into the same Columns and Indexes maps. kBackends ties
 * the readers to the environment variables, fixture and traits of each DBMS, and OnServices works
 * with the entry that GetParam() yields. SetUp connects, loads the fixture and then points the
 * global settings at the same data source, so the check and the test's session see the same
 * tables. Those settings are shared by the process, so TearDown resets them.
 */
#include "ServicesBackend.h"

#include "DbcheckTestSupport.h"
#include "settings/Settings.h"

namespace zaq::dbcheck::test {

// Changes ASCII letters only, whatever the locale; digits, signs, line breaks and other bytes pass
// through.
std::string Upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

namespace {

// Expects one row per index column, holding index name, flag and column, sorted by position. Rows
// (ix_multi, 0, sta) and (ix_multi, 0, lat) with uniqueWhen1 become IX_MULTI, not unique, {STA,
// LAT}. Names that differ only in case share an entry, so a test about such twins has to ask the
// server directly.
Indexes CollectIndexes(const std::vector<std::vector<std::string>>& rows, bool uniqueWhen1) {
    Indexes out;
    for (const auto& row : rows) {
        EXPECT_EQ(row.size(), 3u) << (row.empty() ? "" : row[0]);
        // EXPECT_EQ records the failure but does not stop, so the short row of a refused query is
        // skipped before its missing cells are read.
        if (row.size() != 3) {
            continue;
        }
        IndexFacts& facts = out[Upper(row[0])];
        facts.unique = uniqueWhen1 ? row[1] == "1" : row[1] == "0";
        facts.columns.push_back(Upper(row[2]));
    }
    return out;
}

}  // namespace

// Read from pg_catalog and information_schema.
Columns PostgresColumns(OdbcSession& s, const std::string& table) {
    Columns out;
    // The table name is lowered because PostgreSQL stores unquoted names that way; column names
    // are raised to give the map one case.
    for (const auto& row : s.Query(
             "select upper(column_name), data_type, coalesce(character_maximum_length::text, '') "
             "from information_schema.columns where table_schema = current_schema() and "
             "table_name = lower('" +
             table + "')")) {
        if (row.size() != 3) {
            ADD_FAILURE() << row[0];
            continue;
        }
        const std::string& type = row[1];
        // Puts PostgreSQL's type names into the catalogue's words: character varying with length 8
        // becomes VARCHAR(8), double precision becomes FLOAT. A type not listed is only raised, so
        // text gives TEXT.
        out[row[0]] = type == "character varying"  ? "VARCHAR(" + row[2] + ")"
                      : type == "integer"          ? "INT"
                      : type == "double precision" ? "FLOAT"
                      : type == "date"             ? "DATE"
                                                   : Upper(type);
    }
    return out;
}

// Unnesting indkey with ordinality yields a row per key column with its place in the index.
// Sorting by that place matters, as attnum follows the order of the table's columns.
Indexes PostgresIndexes(OdbcSession& s, const std::string& table) {
    return CollectIndexes(
        s.Query("select i.relname, case when x.indisunique then '1' else '0' end, a.attname "
                "from pg_index x join pg_class t on t.oid = x.indrelid "
                "join pg_class i on i.oid = x.indexrelid "
                "join pg_namespace n on n.oid = t.relnamespace "
                "cross join lateral unnest(x.indkey) with ordinality as k(attnum, ord) "
                "join pg_attribute a on a.attrelid = t.oid and a.attnum = k.attnum "
                "where n.nspname = current_schema() and t.relname = lower('" +
                table +
                "') "
                "order by i.relname, k.ord"),
        true);
}

Columns MariaDbColumns(OdbcSession& s, const std::string& table) {
    Columns out;
    for (const auto& row :
         s.Query("select upper(COLUMN_NAME), upper(COLUMN_TYPE) from information_schema.COLUMNS "
                 "where TABLE_SCHEMA = database() and TABLE_NAME = '" +
                 table + "'")) {
        if (row.size() != 2) {
            ADD_FAILURE() << row[0];
            continue;
        }
        // Drops the display width, so INT(11) reads INT. The match is at the start only, which
        // leaves BIGINT(20) as it is.
        out[row[0]] = row[1].rfind("INT(", 0) == 0 ? "INT" : row[1];
    }
    return out;
}

// NON_UNIQUE is the reverse of the other servers' flag, 0 meaning unique, hence the false.
Indexes MariaDbIndexes(OdbcSession& s, const std::string& table) {
    return CollectIndexes(
        s.Query("select INDEX_NAME, NON_UNIQUE, COLUMN_NAME from information_schema.STATISTICS "
                "where TABLE_SCHEMA = database() and TABLE_NAME = '" +
                table +
                "' "
                "order by INDEX_NAME, SEQ_IN_INDEX"),
        false);
}

Columns SqliteColumns(OdbcSession& s, const std::string& table) {
    Columns out;
    for (const auto& row :
         s.Query("select upper(name), upper(type) from pragma_table_info('" + table + "')")) {
        if (row.size() != 2) {
            ADD_FAILURE() << row[0];
            continue;
        }
        out[row[0]] = row[1];
    }
    return out;
}

Indexes SqliteIndexes(OdbcSession& s, const std::string& table) {
    return CollectIndexes(s.Query("select m.name, l.\"unique\", c.name from sqlite_master m "
                                  "join pragma_index_list(m.tbl_name) l on l.name = m.name "
                                  "join pragma_index_info(m.name) c "
                                  "where m.type = 'index' and m.tbl_name = '" +
                                  table +
                                  "' "
                                  "order by m.name, c.seqno"),
                          true);
}

// GoogleTest finds this by argument lookup and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const Backend& b, std::ostream* out) {
    *out << b.name;
}

// The order is relied upon: PostgresBackend, MariaDbBackend and the test suites pick entries by
// position, so a new backend belongs at the end.
const Backend kBackends[3] = {
    {"PostgreSQL", "ZAQ_PG_DSN", "ZAQ_PG_USER", "ZAQ_PG_PASSWORD", "postgres.sql",
     DatabaseType::Postgres, "postgres", true, true, PostgresColumns, PostgresIndexes},
    {"MariaDB", "ZAQ_MARIADB_DSN", "ZAQ_MARIADB_USER", "ZAQ_MARIADB_PASSWORD", "mariadb.sql",
     DatabaseType::MySql, "mysql", true, false, MariaDbColumns, MariaDbIndexes},
    {"SQLite", "ZAQ_SQLITE_DSN", nullptr, nullptr, "sqlite.sql", DatabaseType::Undefined,
     "undefined", false, false, SqliteColumns, SqliteIndexes},
};

// The search resumes one character after each hit, so overlapping hits count: "aa" occurs twice in
// "aaa".
int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

const Backend& PostgresBackend() {
    return kBackends[0];
}

const Backend& MariaDbBackend() {
    return kBackends[1];
}

void OnServices::SetUp() {
    const Backend& b = GetParam();
    // Skipping returns from SetUp before a session exists. The test body is then not run but
    // TearDown is, so TearDown must not use the session.
    if (!*Env(b.dsnVariable)) {
        GTEST_SKIP() << b.dsnVariable
                     << " is not set: run scripts/services start and "
                        "eval \"$(scripts/services env)\" first";
    }
    session = std::make_unique<OdbcSession>(Env(b.dsnVariable), Env(b.userVariable),
                                            Env(b.passwordVariable));
    // Stops before the fixture is loaded over a failed connection.
    ASSERT_EQ(session->error(), "");
    ASSERT_EQ(session->ExecScript(ReadFixture(b.fixture)), std::nullopt);

    ResetGlobalSettings();
    GlobalSettings().dataSource = Env(b.dsnVariable);
    GlobalSettings().user = Env(b.userVariable);
    GlobalSettings().password = Env(b.passwordVariable);
}

void OnServices::TearDown() {
    ResetGlobalSettings();
}

// IX_TEND becomes ix_tend on PostgreSQL and stays as it is on the other backends.
std::string OnServices::Kept(const std::string& name) const {
    if (!GetParam().foldsToLower) {
        return name;
    }
    std::string out = name;
    for (char& c : out) {
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out;
}

// For a refused query this is the driver's message, which then shows up in the failed comparison.
std::string OnServices::Value(const std::string& sql) {
    auto rows = session->Query(sql);
    return rows.empty() || rows[0].empty() ? "" : rows[0][0];
}

}  // namespace zaq::dbcheck::test
