// The structure check on a PostgreSQL database that already matches both catalogues: the
// check alone (its own connect included), and a whole `zaqctl check` (Load with its
// connection report, then the check). Compare with dbcheck_bare_c, which makes the same
// catalogue calls and nothing else. Needs the services' environment.
#include <benchmark/benchmark.h>
#include <sql.h>
#include <sqlext.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "db/OdbcHandle.h"
#include "dbcheck/CheckDatabase.h"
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
    while (std::getline(script, line)) {
        if (line.rfind("--", 0) == 0) {
            continue;
        }
        statement += line;
        if (!statement.empty() && statement.back() == ';') {
            statement.pop_back();
            zaq::db::StatementHandle st;
            st.allocate(dbc.get());
            SQLExecDirect(st.get(), reinterpret_cast<SQLCHAR*>(statement.data()), SQL_NTS);
            statement.clear();
        }
    }
    SQLDisconnect(dbc.get());

    SilentPlatform quiet;
    zaq::InstallPlatform(&quiet);
    zaq::dbcheck::CheckDatabase();
    zaq::dbcheck::CheckSummary again = zaq::dbcheck::CheckDatabase({.dryRun = true});
    zaq::InstallPlatform(nullptr);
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
    std::ofstream(ini, std::ios::binary)
        << "[DATABASE]\r\nODBC=" << Env("ZAQ_PG_DSN") << "\r\nUSER=" << Env("ZAQ_PG_USER")
        << "\r\nPASSWORD=" << Env("ZAQ_PG_PASSWORD") << "\r\n";
    setenv("WINDIR", dir, 1);
    zaq::RecordCommandLine({"zaqctl", "check"});
    zaq::SetProgramName("zaqctl-bench-no-local-file");

    zaq::Settings& settings = zaq::GlobalSettings();
    settings.dataSource = Env("ZAQ_PG_DSN");
    settings.user = Env("ZAQ_PG_USER");
    settings.password = Env("ZAQ_PG_PASSWORD");
    if (!PrepareMatchingDatabase()) {
        std::fprintf(stderr, "could not prepare a matching database on %s\n", Env("ZAQ_PG_DSN"));
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    unlink(ini.c_str());
    rmdir(dir);
    return 0;
}
