/* What a structure check that finds nothing to do costs at the least: connect, list the
 * tables, reconnect, ask for the DBMS and its quote character, then one column query for all
 * tables and one index query per table, every row fetched.
 * Prints the mean wall time of a round. Usage: dbcheck_bare_c [ROUNDS], with the services'
 * environment (ZAQ_PG_DSN, ZAQ_PG_USER, ZAQ_PG_PASSWORD). */
#include <sql.h>
#include <sqlext.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

/* Every column of every table in one call, then each of the seven tables' indexes. */
static const char* const kIndexTables[] = {
    "ARRIVAL", "CALIBRATION", "EVENTLIST", "FILELIST", "ORIGIN", "SITE", "SITECHAN",
};

static double Now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static void Drain(SQLHSTMT statement) {
    while (SQL_SUCCEEDED(SQLFetch(statement))) {
    }
    SQLCloseCursor(statement);
}

static int Connect(SQLHENV* env, SQLHDBC* dbc) {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, env);
    SQLSetEnvAttr(*env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, SQL_IS_INTEGER);
    SQLAllocHandle(SQL_HANDLE_DBC, *env, dbc);
    return SQL_SUCCEEDED(SQLConnect(*dbc, (SQLCHAR*)getenv("ZAQ_PG_DSN"), SQL_NTS,
                                    (SQLCHAR*)getenv("ZAQ_PG_USER"), SQL_NTS,
                                    (SQLCHAR*)getenv("ZAQ_PG_PASSWORD"), SQL_NTS));
}

static void Release(SQLHENV env, SQLHDBC dbc) {
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
}

static int Round(void) {
    SQLHENV env;
    SQLHDBC dbc;
    SQLHSTMT statement;
    SQLCHAR text[128];
    SQLSMALLINT length;
    size_t i;
    if (!Connect(&env, &dbc)) {
        return 0;
    }
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &statement);
    SQLTables(statement, NULL, 0, NULL, 0, NULL, 0, (SQLCHAR*)"'TABLE'", SQL_NTS);
    Drain(statement);
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    Release(env, dbc);

    if (!Connect(&env, &dbc)) {
        return 0;
    }
    SQLGetInfo(dbc, SQL_DBMS_NAME, text, sizeof text, &length);
    SQLGetInfo(dbc, SQL_IDENTIFIER_QUOTE_CHAR, text, sizeof text, &length);
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &statement);
    SQLColumns(statement, NULL, 0, NULL, 0, NULL, 0, NULL, 0);
    Drain(statement);
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    for (i = 0; i < sizeof kIndexTables / sizeof kIndexTables[0]; ++i) {
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &statement);
        SQLStatistics(statement, NULL, 0, NULL, 0, (SQLCHAR*)kIndexTables[i], SQL_NTS,
                      SQL_INDEX_ALL, SQL_QUICK);
        Drain(statement);
        SQLFreeHandle(SQL_HANDLE_STMT, statement);
    }
    Release(env, dbc);
    return 1;
}

int main(int argc, char** argv) {
    int rounds = argc > 1 ? atoi(argv[1]) : 20;
    int i;
    double start;
    double elapsed;
    if (!getenv("ZAQ_PG_DSN")) {
        printf("ZAQ_PG_DSN is not set: run scripts/services start and eval its env\n");
        return 0;
    }
    if (!Round()) { /* warm-up, and a check that the data source answers */
        fprintf(stderr, "cannot connect to %s\n", getenv("ZAQ_PG_DSN"));
        return 1;
    }
    start = Now();
    for (i = 0; i < rounds; ++i) {
        Round();
    }
    elapsed = Now() - start;
    printf(
        "bare C: %d rounds, %.2f ms per round (1 SQLColumns + 7 SQLStatistics, "
        "2 connects, 1 SQLTables)\n",
        rounds, 1000.0 * elapsed / rounds);
    return 0;
}
