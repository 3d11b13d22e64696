/*
 * Runs zaqctl as a child process and checks the exit status, stdout and stderr of its check and
 * connect commands. Each test prepares a database and a settings file that names it, then starts
 * zaqctl and compares what it wrote. JSON output goes through a small Python script that turns it
 * into lines of fields joined by bars, so the tests compare plain strings. Runs within a test
 * build on each other: a real check changes the database that the next run sees.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DbTest.h"
#include "SettingsDirectories.h"
#include "support/ChildProcess.h"
#include "support/OdbcSession.h"
#include "support/TempDir.h"

namespace zaq::test {
namespace {

// Reads a JSON document strictly (valid UTF-8, no raw control characters in strings) and
// prints what the test compares, one line for each step and one for the summary or the
// connection, fields joined by "|".
constexpr const char* kJsonReader = R"(import json, sys
data = json.loads(open(sys.argv[1], 'rb').read().decode('utf-8'))
def text(value):
    return '' if value is None else str(value).replace('\\', '\\\\').replace('\n', '\\n')
if data['command'] == 'check':
    for step in data['steps']:
        print('|'.join(text(step[k]) for k in
                       ('table', 'column', 'index', 'action', 'outcome', 'statement', 'message')))
    s = data['summary']
    print('summary|%s|%d|%d|%d' % (s['connected'], s['statements'], s['refused'],
                                   s['exit_status']))
else:
    tables = data['tables']
    print('connect|%s|%s|%s|%s|%s|%d' % (data['database'], data['data_source'],
          data['connected'], ','.join(sorted(t.lower() for t in tables)) if tables else '',
          text(data['message']), data['exit_status']))
)";

// Binary mode keeps the file's bytes as they are. A file that can't be opened gives an empty
// string.
std::string ReadFixture(const std::string& name) {
    std::ifstream in(std::string(ZAQ_FIXTURES_DIR) + "/dbcheck/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A final newline adds no empty line: "a\nb\n" gives two lines, as "a\nb" does. Empty text gives
// none, so callers test for that before they use back().
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// zaqctl check and connect as a cron job or CI runs them: a process of its own, the settings
// in the test's Windows directory, the data sources in its odbc.ini.
class ZaqctlCheck : public DbTest {
protected:
    struct Outcome {
        int status = -1;
        std::string out;
        std::string err;
    };

    // Takes the arguments by value to put the program's path in front. Each run writes to the same
    // two scratch files, so their text is copied into the result before another run starts.
    Outcome Zaqctl(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), ZAQCTL_PATH);
        ChildOptions options;
        options.out = scratch.file("out");
        options.err = scratch.file("err");
        Outcome run;
        run.status = WaitForChild(StartChild(std::move(arguments), options));
        run.out = scratch.read("out");
        run.err = scratch.read("err");
        return run;
    }

    // The JSON on stdout as the reader prints it; a failure when it is no valid JSON.
    std::vector<std::string> ReadJson(const std::string& json) {
        scratch.write("doc.json", json);
        scratch.write("reader.py", kJsonReader);
        ChildOptions options;
        options.out = scratch.file("json-out");
        options.err = scratch.file("json-err");
        const int status = WaitForChild(
            StartChild({"python3", scratch.file("reader.py"), scratch.file("doc.json")}, options));
        // An EXPECT, since an ASSERT can't be used in a function that returns a value. After a
        // failure the caller still gets the lines that were printed.
        EXPECT_EQ(status, 0) << scratch.read("json-err") << "\n" << json;
        return Lines(scratch.read("json-out"));
    }

    // Loads the tables through a session of its own, then writes the settings that lead zaqctl to
    // the same source. An empty password selects the right one.
    void UsePostgres(const std::string& password = {}) {
        const std::string connection = AddPostgresSource("zq_check_pg");
        OdbcSession session(connection);
        ASSERT_EQ(session.error(), "");
        ASSERT_EQ(session.ExecScript(ReadFixture("postgres.sql")), std::nullopt);
        dirs.WriteWindowsFile(
            "[DATABASE]\r\nODBC=zq_check_pg\r\nUSER=" + services.pgUser +
            "\r\nPASSWORD=" + (password.empty() ? services.pgPassword : password) + "\r\n");
    }

    SettingsDirectories dirs;
    TempDir scratch;
};

TEST_F(ZaqctlCheck, ASuccessfulCheckWritesNothingToStderrAndItsReportInLfLines) {
    UsePostgres();
    Outcome run = Zaqctl({"check"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.find('\r'), std::string::npos);
    EXPECT_TRUE(run.out.starts_with("Trying to get database type...\nDatabase type: ")) << run.out;
    EXPECT_NE(run.out.find("\nColumn LCODE has been added to table FILELIST.\nType: VARCHAR(8)\n"),
              std::string::npos)
        << run.out;
    EXPECT_TRUE(run.out.ends_with("\n\nChecking complete...\n")) << run.out;

    // The connection report only when asked for, on stderr.
    Outcome verbose = Zaqctl({"check", "--verbose"});
    EXPECT_EQ(verbose.status, 0);
    EXPECT_TRUE(verbose.err.starts_with(
        "Подключение к источнику данных!: Успешное подключение к DSN: zq_check_pg\t\n"))
        << verbose.err;
    // The same seven tables that the connect test below lists by name.
    EXPECT_NE(verbose.err.find("Количество таблиц: 7\n"), std::string::npos) << verbose.err;
    EXPECT_TRUE(verbose.out.ends_with("\nChecking complete...\n"));
}

TEST_F(ZaqctlCheck, JsonHasOneObjectForEachStepAndASummary) {
    UsePostgres();
    Outcome plain = Zaqctl({"check", "--dry-run"});
    // Status 1 because changes are still to be made. A dry run leaves the database as it is, so
    // the JSON run after it must list the same ones.
    ASSERT_EQ(plain.status, 1) << plain.err;
    // What the report lists is what the steps say would run, in the same order.
    std::vector<std::string> listed;
    for (const std::string& line : Lines(plain.out)) {
        // A statement has "-- " in front, which substr(3) takes off. A line with "-- not run ("
        // gives a reason and is left out.
        if (line.starts_with("-- ") && !line.starts_with("-- not run (")) {
            listed.push_back(line.substr(3));
        }
    }
    ASSERT_FALSE(listed.empty());

    Outcome dry = Zaqctl({"check", "--dry-run", "--json"});
    EXPECT_EQ(dry.status, 1);
    EXPECT_EQ(dry.err, "");
    std::vector<std::string> lines = ReadJson(dry.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "summary|True|" + std::to_string(listed.size()) + "|0|1");
    lines.pop_back();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "FILELIST|LCODE||add_column|listed|alter table FILELIST add LCODE "
                        "VARCHAR(8)|"),
              lines.end());
    std::vector<std::string> statements;
    for (const std::string& line : lines) {
        const auto fields = line.find("|listed|");
        ASSERT_NE(fields, std::string::npos) << line;
        // The statement lies between "|listed|", which is 8 characters long, and the last bar, as
        // the message after it is empty. For the LCODE line above, "|listed|" is at 26 and the
        // last bar at 75, so 41 characters are taken from 34 on: alter table FILELIST add LCODE
        // VARCHAR(8).
        statements.push_back(line.substr(fields + 8, line.rfind('|') - fields - 8));
    }
    EXPECT_EQ(statements, listed);

    // Run for real: each listed step executed; then nothing is left to do.
    Outcome real = Zaqctl({"check", "--json"});
    EXPECT_EQ(real.status, 0) << real.err;
    std::vector<std::string> executed = ReadJson(real.out);
    // One more than the steps, since the summary was taken off lines above. An ASSERT, because the
    // loop reads executed[i].
    ASSERT_EQ(executed.size(), lines.size() + 1);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string expected = lines[i];
        // The loop above has found "|listed|" in each line, so find can't give npos here, at which
        // replace would throw.
        expected.replace(expected.find("|listed|"), 8, "|executed|");
        EXPECT_EQ(executed[i], expected);
    }
    EXPECT_EQ(executed.back(), "summary|True|" + std::to_string(listed.size()) + "|0|0");
    // A check after the real one finds no step at all, so the changes have lasted in the database.
    EXPECT_EQ(ReadJson(Zaqctl({"check", "--json"}).out),
              std::vector<std::string>{"summary|True|0|0|0"});
}

TEST_F(ZaqctlCheck, JsonGivesTheDriversMessageOfARefusedStatement) {
    const std::string file = AddSqliteSource("zq_check_lite");
    {
        // The block ends this session before zaqctl opens the same database.
        OdbcSession session(services.SqliteConnectionString(file));
        ASSERT_EQ(session.error(), "");
        ASSERT_EQ(session.ExecScript(ReadFixture("sqlite.sql")), std::nullopt);
    }
    dirs.WriteWindowsFile("[DATABASE]\r\nODBC=zq_check_lite\r\n");
    Outcome run = Zaqctl({"check", "--json"});
    EXPECT_EQ(run.status, 1);
    std::vector<std::string> lines = ReadJson(run.out);
    ASSERT_FALSE(lines.empty());
    int refused = 0;
    for (const std::string& line : lines) {
        if (line.find("|refused|") != std::string::npos) {
            ++refused;
            // The driver's own words, which stderr shows as well.
            const std::string message = line.substr(line.rfind('|') + 1);
            // The message is what follows the last bar. The reader turns a newline into a
            // backslash and an n, so the search in stderr suits a message of one line.
            EXPECT_FALSE(message.empty()) << line;
            EXPECT_NE(run.err.find(message), std::string::npos) << message << "\n" << run.err;
        }
    }
    // Without a refused step the loop would have compared nothing and the test would still pass.
    EXPECT_GT(refused, 0) << run.out;
    EXPECT_TRUE(lines.back().starts_with("summary|True|")) << lines.back();
    EXPECT_TRUE(lines.back().ends_with("|1")) << lines.back();
}

TEST_F(ZaqctlCheck, ConnectJsonTellsTheTablesOrTheDriversMessage) {
    UsePostgres();
    Outcome run = Zaqctl({"connect", "--json"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The reader sorts the names and puts them in lower case, so neither the order nor the case
    // that zaqctl gives matters.
    EXPECT_EQ(ReadJson(run.out),
              std::vector<std::string>{"connect|zaq|zq_check_pg|True|arrival,calibration,"
                                       "eventlist,filelist,origin,site,sitechan||0"});

    dirs.WriteWindowsFile("[DATABASE]\r\nODBC=zq_check_pg\r\nUSER=" + services.pgUser +
                          "\r\nPASSWORD=wrong-" + services.pgPassword + "\r\n");
    AddSecret("wrong-" + services.pgPassword);
    Outcome refused = Zaqctl({"connect", "--json"});
    EXPECT_EQ(refused.status, 1);
    std::vector<std::string> lines = ReadJson(refused.out);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("connect|zaq|zq_check_pg|False||")) << lines[0];
    EXPECT_NE(lines[0].find("password authentication failed"), std::string::npos) << lines[0];
    EXPECT_TRUE(lines[0].ends_with("|1"));

    // The settings name no ODBC_CSS. The data source must then be an empty string and not null,
    // which the reader would print as None.
    Outcome css = Zaqctl({"connect", "--json", "css"});
    EXPECT_EQ(css.status, 1);
    EXPECT_EQ(ReadJson(css.out),
              std::vector<std::string>{"connect|css||False||no CSS data source is set "
                                       "(DATABASE.ODBC_CSS)|1"});
}

}  // namespace
}  // namespace zaq::test
