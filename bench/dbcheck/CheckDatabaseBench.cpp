// The structure check on a PostgreSQL database that already matches both catalogues: the
// check alone (its own connect included), and a whole `zaqctl check` (Load with its
// connection report, then the check). Before Google Benchmark runs, a whole check and the
// bare catalogue calls it needs (BareCatalogueCalls.c) take turns in this process, and the
// medians, the phases of each and their ratio are printed. Needs the services' environment.
//
//   dbcheck_bench [--rounds=N] [Google Benchmark options]
#include <benchmark/benchmark.h>
#include <sql.h>
#include <sqlext.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BareCatalogueCalls.h"
#include "db/OdbcHandle.h"
#include "dbcheck/Catalogue.h"
#include "dbcheck/CheckDatabase.h"
#include "dbcheck/CheckRun.h"
#include "dbcheck/ColumnCheck.h"
#include "dbcheck/IndexCheck.h"
#include "platform/Platform.h"
#include "platform/ProcessInfo.h"
#include "settings/Settings.h"
#include "store/CSettingsStore.h"

namespace {

// Swallows the report and answers every box, so that only the database work is timed.
class SilentPlatform : public zaq::Platform {
public:
    zaq::MessageAnswer ShowMessage(const zaq::MessageBoxRequest&) override {
        ++boxes;
        return zaq::MessageAnswer::Ok;
    }
    void AppendReport(std::string_view) override {}
    int boxes = 0;
};

const char* Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Loads the fixture and brings it in line once, on a connection of our own.
bool PrepareMatchingDatabase() {
    std::ifstream in(std::string(ZAQ_FIXTURES_DIR) + "/dbcheck/postgres.sql");
    std::stringstream script;
    script << in.rdbuf();

    // Locals are destroyed in reverse order, so dbc goes before env, as ODBC requires.
    zaq::db::EnvironmentHandle env;
    zaq::db::ConnectionHandle dbc;
    env.allocate(SQL_NULL_HANDLE);
    SQLSetEnvAttr(env.get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3),
                  SQL_IS_INTEGER);
    dbc.allocate(env.get());
    std::string dsn = Env("ZAQ_PG_DSN"), user = Env("ZAQ_PG_USER"),
                password = Env("ZAQ_PG_PASSWORD");
    if (!zaq::db::Succeeded(SQLConnect(dbc.get(), reinterpret_cast<SQLCHAR*>(dsn.data()), SQL_NTS,
                                       reinterpret_cast<SQLCHAR*>(user.data()), SQL_NTS,
                                       reinterpret_cast<SQLCHAR*>(password.data()), SQL_NTS))) {
        return false;
    }
    std::string statement;
    std::string line;
    // A statement runs when a line ends in a semicolon; one in mid-line does not split. Lines are
    // joined with nothing between them, so "CREATE TABLE A" followed by "(B INT)" becomes "CREATE
    // TABLE A(B INT)", and a continuation line has to bring its own leading space where one is
    // needed. Only lines that begin with -- are skipped as comments, and text after the last
    // semicolon is not run.
    while (std::getline(script, line)) {
        if (line.rfind("--", 0) == 0) {
            continue;
        }
        statement += line;
        if (!statement.empty() && statement.back() == ';') {
            statement.pop_back();
            zaq::db::StatementHandle st;
            st.allocate(dbc.get());
            // The result is not looked at: the second check below decides whether the database is
            // as wanted. ODBC commits each statement by itself by default, so the check's own
            // connection sees the tables.
            SQLExecDirect(st.get(), reinterpret_cast<SQLCHAR*>(statement.data()), SQL_NTS);
            statement.clear();
        }
    }
    SQLDisconnect(dbc.get());

    SilentPlatform quiet;
    // The platform is installed by address and quiet is a local, so it has to be taken out again
    // before the function returns.
    zaq::InstallPlatform(&quiet);
    zaq::dbcheck::CheckDatabase();
    zaq::dbcheck::CheckSummary again = zaq::dbcheck::CheckDatabase({.dryRun = true});
    zaq::InstallPlatform(nullptr);
    // connected is tested too, since zero counts from a check that never reached the database
    // would look like a match.
    return again.connected && again.statements == 0 && again.refused == 0;
}

void BM_CheckDatabase(benchmark::State& state) {
    SilentPlatform quiet;
    zaq::InstallPlatform(&quiet);
    zaq::dbcheck::CheckSummary summary;
    for (auto _ : state) {
        summary = zaq::dbcheck::CheckDatabase();
    }
    zaq::InstallPlatform(nullptr);
    state.counters["catalogue_calls"] = summary.catalogueCalls;
    state.counters["statements"] = summary.statements;
    // The verdict rests on the last iteration's summary. A check that had to execute statements
    // would have timed repairs, so an error is reported for it.
    if (!summary.connected || summary.statements != 0) {
        state.SkipWithError("the database did not match or could not be reached");
    }
}

void BM_WholeZaqctlCheck(benchmark::State& state) {
    SilentPlatform quiet;
    zaq::InstallPlatform(&quiet);
    zaq::dbcheck::CheckSummary summary;
    for (auto _ : state) {
        zaq::CSettingsStore store;
        store.Load();
        summary = zaq::dbcheck::CheckDatabase();
    }
    zaq::InstallPlatform(nullptr);
    state.counters["catalogue_calls"] = summary.catalogueCalls;
    if (!summary.connected || summary.statements != 0) {
        state.SkipWithError("the database did not match or could not be reached");
    }
}

double NowMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Sorts a copy, so the caller's samples keep their order. The vector must not be empty: for n = 0
// the even branch would index n / 2 - 1, which wraps round. With 30 values it averages elements 14
// and 15.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A whole zaqctl check, step by step as CheckDatabase takes them, each step timed.
struct CheckPhases {
    double load = 0;       // settings, connect, the connection report
    double reconnect = 0;  // the check's own connect to the ZAQ database
    double type = 0;       // DBMS name, quote character, server version
    double columns = 0;    // the column catalogue
    double stray = 0;      // the known-index list
    double indexes = 0;    // the index catalogue
    double disconnect = 0;
    double Total() const {
        return load + reconnect + type + columns + stray + indexes + disconnect;
    }
};

// Takes the steps of the check by hand, so it has to follow CheckDatabase when steps there are
// added or reordered; otherwise the phases no longer explain the whole time. A failed connect does
// not end it early: each phase still gets a value, and the result is false at the end.
bool CheckByPhases(CheckPhases& p) {
    using namespace zaq::dbcheck;
    double t = NowMs();
    // Each lap ends where the next begins: readings of 10, 14 and 15 give phases of 4 and 1, and
    // nothing between the steps is lost.
    auto lap = [&](double& phase) {
        const double u = NowMs();
        phase = u - t;
        t = u;
    };
    zaq::CSettingsStore store;
    store.Load();
    lap(p.load);
    CheckRun run;
    const bool connected = zaq::CSettingsStore::Connect(false, true);
    lap(p.reconnect);
    // The type has to be known first: it picks the type words from which the wanted type of each
    // column is made below.
    const DatabaseType type = GetDatabaseType();
    run.SetType(type);
    run.ReadDriverInfo();
    const TypeWords words = TypeWordsFor(type);
    lap(p.type);
    for (const ColumnEntry& entry : ColumnCatalogue()) {
        EnsureColumn(entry.table, entry.column, WantedType(entry, words), run);
    }
    lap(p.columns);
    for (const KnownIndexes& known : KnownIndexCatalogue()) {
        DropStrayIndexes(known.table, known.names, run);
    }
    lap(p.stray);
    std::string schema;
    for (const IndexEntry& entry : IndexCatalogue()) {
        if (!CheckIndex(entry.table, entry.index, schema, entry.columns, run)) {
            CreateIndex(entry.table, entry.index, schema, entry.columns, run);
        }
    }
    lap(p.indexes);
    zaq::CSettingsStore::Disconnect();
    lap(p.disconnect);
    return connected && run.Summary().statements == 0 && run.Summary().refused == 0;
}

// The whole check and the bare calls take turns, so that a busy machine slows both alike.
bool CompareWithFloor(int rounds) {
    SilentPlatform quiet;
    zaq::InstallPlatform(&quiet);
    std::vector<double> whole, bare, phases[7], barePhases[5], reconnect;
    bool matched = true;
    for (int i = 0; i < rounds; ++i) {
        BarePhases b{};
        // Without a connection the comparison ends at once and counts as failed, even if earlier
        // rounds were good.
        if (!BareRound(&b)) {
            matched = false;
            break;
        }
        CheckPhases c;
        // CheckByPhases stands on the left so that it runs even after a mismatch; the other way
        // round, && would skip it and zeros would go into the phase samples.
        matched = CheckByPhases(c) && matched;
        // The whole check is timed by a run of its own, without laps. The clock stops while store
        // still exists, so its destruction is not counted.
        const double t = NowMs();
        zaq::CSettingsStore store;
        store.Load();
        zaq::dbcheck::CheckSummary summary = zaq::dbcheck::CheckDatabase();
        whole.push_back(NowMs() - t);
        matched = matched && summary.statements == 0 && summary.refused == 0;
        bare.push_back(BareTotal(&b));
        reconnect.push_back(BareReconnect());
        // The order must match checkNames below, as bp must match bareNames: the index alone joins
        // a figure to its label.
        const double cp[7] = {c.load,  c.reconnect, c.type,      c.columns,
                              c.stray, c.indexes,   c.disconnect};
        for (int n = 0; n < 7; ++n) {
            phases[n].push_back(cp[n]);
        }
        const double bp[5] = {b.connect, b.report, b.columns, b.statistics, b.disconnect};
        for (int n = 0; n < 5; ++n) {
            barePhases[n].push_back(bp[n]);
        }
    }
    zaq::InstallPlatform(nullptr);
    if (!matched || whole.empty()) {
        std::fprintf(stderr, "the database did not match or could not be reached\n");
        return false;
    }
    const char* checkNames[7] = {
        "load (connect, report)", "check's own connect", "database type", "columns",
        "stray indexes",          "catalogue indexes",   "disconnect"};
    const char* bareNames[5] = {"connect", "report (SQLTables)", "5 SQLColumns", "7 SQLStatistics",
                                "disconnect"};
    std::printf("medians of %d interleaved rounds in one process, ms\n", rounds);
    std::printf("  whole check (Load, CheckDatabase)   %7.2f\n", Median(whole));
    for (int n = 0; n < 7; ++n) {
        std::printf("    %-33s %7.2f\n", checkNames[n], Median(phases[n]));
    }
    std::printf("  bare calls (the floor)              %7.2f\n", Median(bare));
    for (int n = 0; n < 5; ++n) {
        std::printf("    %-33s %7.2f\n", bareNames[n], Median(barePhases[n]));
    }
    std::printf("  a bare connect and disconnect       %7.2f  (not in the floor)\n",
                Median(reconnect));
    // The whole check contains a second connect that the bare total lacks. A whole of 26 ms over
    // bare calls of 20 ms prints 1.30, just at the goal.
    std::printf("ratio to the floor: %.2f (goal: at most 1.3)\n", Median(whole) / Median(bare));
    return true;
}

BENCHMARK(BM_CheckDatabase)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_WholeZaqctlCheck)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    if (!*Env("ZAQ_PG_DSN")) {
        std::printf("ZAQ_PG_DSN is not set: run scripts/services start and eval its env\n");
        return 0;
    }
    // Load reads the settings from ZAQ.ini in a Windows directory of our own.
    char dir[] = "/tmp/zaq-dbcheck-bench-XXXXXX";
    if (!mkdtemp(dir)) {
        return 1;
    }
    std::string ini = std::string(dir) + "/ZAQ.ini";
    // The unnamed stream is destroyed at the end of this statement, so the file is flushed and
    // closed before Load opens it.
    std::ofstream(ini, std::ios::binary)
        << "[DATABASE]\r\nODBC=" << Env("ZAQ_PG_DSN") << "\r\nUSER=" << Env("ZAQ_PG_USER")
        << "\r\nPASSWORD=" << Env("ZAQ_PG_PASSWORD") << "\r\n";
    setenv("WINDIR", dir, 1);
    zaq::RecordCommandLine({"zaqctl", "check"});
    zaq::SetProgramName("zaqctl-bench-no-local-file");

    // PrepareMatchingDatabase runs CheckDatabase without a Load before it, so the settings have to
    // be filled by hand here.
    zaq::Settings& settings = zaq::GlobalSettings();
    settings.dataSource = Env("ZAQ_PG_DSN");
    settings.user = Env("ZAQ_PG_USER");
    settings.password = Env("ZAQ_PG_PASSWORD");
    if (!PrepareMatchingDatabase()) {
        std::fprintf(stderr, "could not prepare a matching database on %s\n", Env("ZAQ_PG_DSN"));
        return 1;
    }

    int rounds = 30;
    for (int i = 1; i < argc; ++i) {
        // The option is taken out of argv before Google Benchmark parses it: with the arguments
        // --rounds=5 --benchmark_list_tests, the second moves down to index 1 and argc drops from
        // 3 to 2. The 9 is the length of "--rounds=". Text that is no number gives 0, which skips
        // the comparison.
        if (std::strncmp(argv[i], "--rounds=", 9) == 0) {
            rounds = std::atoi(argv[i] + 9);
            std::copy(argv + i + 1, argv + argc, argv + i);
            --argc;
            break;
        }
    }
    if (rounds > 0 && !CompareWithFloor(rounds)) {
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // rmdir removes only an empty directory, so the file goes first.
    unlink(ini.c_str());
    rmdir(dir);
    return 0;
}
