/* The least a structure check that finds nothing to do must ask of the driver, for a floor to
 * compare the check with. */
#ifndef ZAQ_BENCH_BARE_CATALOGUE_CALLS_H
#define ZAQ_BENCH_BARE_CATALOGUE_CALLS_H

#ifdef __cplusplus
extern "C" {
#endif

/* Milliseconds spent in each step of one bare round. */
struct BarePhases {
    double connect;    /* SQLConnect */
    double report;     /* the connection report's SQLTables, every row fetched */
    double columns;    /* one SQLColumns per table with wanted columns */
    double statistics; /* one SQLStatistics per table with known indexes */
    double disconnect;
};

/* One round on the data source of ZAQ_PG_DSN, ZAQ_PG_USER, ZAQ_PG_PASSWORD; 0 when it could not
 * connect. */
int BareRound(struct BarePhases* phases);

/* A connect and disconnect alone, in milliseconds; negative when it could not connect. */
double BareReconnect(void);

double BareTotal(const struct BarePhases* phases);

#ifdef __cplusplus
}
#endif

#endif
