/* What a structure check that finds nothing to do costs at the least: connect, the connection
 * report's table list, then one SQLColumns for each table that has wanted columns and one
 * SQLStatistics for each table with known indexes, every row fetched. The check's second
 * connect is no part of this floor; it is timed on its own.
 * Usage: dbcheck_bare_c [ROUNDS], with the services' environment (ZAQ_PG_DSN, ZAQ_PG_USER,
 * ZAQ_PG_PASSWORD). Prints the median of each phase; ROUNDS 0 makes one round only. */
#include "BareCatalogueCalls.h"

#include <sql.h>
#include <sqlext.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* The length of each list sets the number of calls in its phase. The counts 5 and 7 also stand as
   plain text in main's heading and in the labels of dbcheck_bench, so a table added here means
   changing those too. */
static const char* const kColumnTables[] = {"FILELIST", "SITE", "SITECHAN", "ORIGIN", "ARRIVAL"};
static const char* const kIndexTables[] = {
    "ARRIVAL", "CALIBRATION", "EVENTLIST", "FILELIST", "ORIGIN", "SITE", "SITECHAN",
};

static double NowMs(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return 1000.0 * (double)t.tv_sec + (double)t.tv_nsec / 1e6;
}

/* Reads rows until the fetch reports no data or an error. Column 3 is the table name in the
   results of SQLTables, SQLColumns and SQLStatistics alike, so one function serves all three
   phases. */
static void Drain(SQLHSTMT statement) {
    SQLCHAR name[256];
    SQLLEN length;
    while (SQL_SUCCEEDED(SQLFetch(statement))) {
        SQLGetData(statement, 3, SQL_C_CHAR, name, sizeof name, &length);
    }
    SQLCloseCursor(statement);
}

/* Writes both handles whether or not the connect succeeds, so the caller has to pass them to
   Release in either case. */
static int Connect(SQLHENV* env, SQLHDBC* dbc) {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, env);
    /* The ODBC version has to be set before a connection handle is allocated; the driver manager
       refuses the allocation otherwise. */
    SQLSetEnvAttr(*env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, SQL_IS_INTEGER);
    SQLAllocHandle(SQL_HANDLE_DBC, *env, dbc);
    return SQL_SUCCEEDED(SQLConnect(*dbc, (SQLCHAR*)getenv("ZAQ_PG_DSN"), SQL_NTS,
                                    (SQLCHAR*)getenv("ZAQ_PG_USER"), SQL_NTS,
                                    (SQLCHAR*)getenv("ZAQ_PG_PASSWORD"), SQL_NTS));
}

/* Undoes Connect from the inside out: ODBC does not free a connection that is still open, nor an
   environment that still has connections. After a failed connect SQLDisconnect merely returns an
   error, which is ignored. */
static void Release(SQLHENV env, SQLHDBC dbc) {
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
}

double BareTotal(const struct BarePhases* p) {
    return p->connect + p->report + p->columns + p->statistics + p->disconnect;
}

/* One clock reading ends a phase and starts the next, so the phases leave no gap and BareTotal
   gives the time of the whole round. When the connect fails, p is left as it was. */
int BareRound(struct BarePhases* p) {
    SQLHENV env;
    SQLHDBC dbc;
    SQLHSTMT statement;
    size_t i;
    double t = NowMs();
    double u;
    if (!Connect(&env, &dbc)) {
        Release(env, dbc);
        return 0;
    }
    u = NowMs();
    p->connect = u - t;
    t = u;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &statement);
    SQLTables(statement, NULL, 0, NULL, 0, NULL, 0, (SQLCHAR*)"'TABLE'", SQL_NTS);
    Drain(statement);
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    u = NowMs();
    p->report = u - t;
    t = u;
    for (i = 0; i < sizeof kColumnTables / sizeof kColumnTables[0]; ++i) {
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &statement);
        SQLColumns(statement, NULL, 0, NULL, 0, (SQLCHAR*)kColumnTables[i], SQL_NTS, NULL, 0);
        Drain(statement);
        SQLFreeHandle(SQL_HANDLE_STMT, statement);
    }
    u = NowMs();
    p->columns = u - t;
    t = u;
    for (i = 0; i < sizeof kIndexTables / sizeof kIndexTables[0]; ++i) {
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &statement);
        /* SQL_INDEX_ALL includes indexes that are not unique. SQL_QUICK lets the driver leave out
           row and page counts that it does not have at hand. */
        SQLStatistics(statement, NULL, 0, NULL, 0, (SQLCHAR*)kIndexTables[i], SQL_NTS,
                      SQL_INDEX_ALL, SQL_QUICK);
        Drain(statement);
        SQLFreeHandle(SQL_HANDLE_STMT, statement);
    }
    u = NowMs();
    p->statistics = u - t;
    t = u;
    Release(env, dbc);
    p->disconnect = NowMs() - t;
    return 1;
}

double BareReconnect(void) {
    SQLHENV env;
    SQLHDBC dbc;
    double t = NowMs();
    int connected = Connect(&env, &dbc);
    Release(env, dbc);
    return connected ? NowMs() - t : -1.0;
}

#ifndef ZAQ_BARE_LIBRARY
/* Compares instead of subtracting because qsort wants an int: 1.6 - 1.2 would be cut to 0 and
   count as equal. */
static int Ascending(const void* a, const void* b) {
    const double x = *(const double*)a;
    const double y = *(const double*)b;
    return (x > y) - (x < y);
}

/* Sorts the caller's array in place and needs a count of at least 1. With 20 values it averages
   elements 9 and 10; with 21 it takes element 10. */
static double Median(double* values, int count) {
    qsort(values, (size_t)count, sizeof *values, Ascending);
    return count % 2 ? values[count / 2] : (values[count / 2 - 1] + values[count / 2]) / 2.0;
}

int main(int argc, char** argv) {
    int rounds = argc > 1 ? atoi(argv[1]) : 20;
    int i;
    int n;
    struct BarePhases p;
    double* samples[7];
    static const char* const kNames[7] = {"connect",    "report",      "columns",  "statistics",
                                          "disconnect", "whole round", "reconnect"};
    if (!getenv("ZAQ_PG_DSN")) {
        printf("ZAQ_PG_DSN is not set: run scripts/services start and eval its env\n");
        return 0;
    }
    if (!BareRound(&p)) { /* warm-up, and a check that the data source answers */
        fprintf(stderr, "cannot connect to %s\n", getenv("ZAQ_PG_DSN"));
        return 1;
    }
    if (rounds <= 0) {
        return 0;
    }
    for (n = 0; n < 7; ++n) {
        samples[n] = calloc((size_t)rounds, sizeof(double));
    }
    for (i = 0; i < rounds; ++i) {
        BareRound(&p);
        /* The index alone links a row of samples to its label in kNames, so both must keep the
           same order. */
        samples[0][i] = p.connect;
        samples[1][i] = p.report;
        samples[2][i] = p.columns;
        samples[3][i] = p.statistics;
        samples[4][i] = p.disconnect;
        samples[5][i] = BareTotal(&p);
        samples[6][i] = BareReconnect();
    }
    printf(
        "bare calls, medians of %d rounds (1 connect, SQLTables, 5 SQLColumns, 7 SQLStatistics):\n",
        rounds);
    for (n = 0; n < 7; ++n) {
        printf("  %-11s %7.2f ms%s\n", kNames[n], Median(samples[n], rounds),
               n == 6 ? "  (a second connect and disconnect: not in the floor)" : "");
        free(samples[n]);
    }
    return 0;
}
#endif
