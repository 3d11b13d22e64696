/*
 * Calls the dsn and connect commands inside the test process and checks what they print and the
 * status they return. RunOnConsole puts a console platform in place for the length of one command
 * and collects both streams. The data sources come from the fixture, and the settings from files
 * that each connect test writes before it runs the command. Status 0 is success, 1 a failed
 * connection and 2 wrong arguments.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DbTest.h"
#include "SettingsDirectories.h"
#include "platform/ConsolePlatform.h"
#include "platform/ProcessInfo.h"
#include "zaqctl/DbCommands.h"

namespace zaq::test {
namespace {

// The commands as a script sees them: stdout, stderr and the exit status.
class ZaqctlCommands : public DbTest {
protected:
    struct Run {
        int status = -1;
        std::string out;
        std::string err;
    };

    // The command runs with the console platform installed, and its streams are captured
    // meanwhile. The previous platform goes back in before the function returns, since console is
    // a local object and ends there.
    template <typename F>
    Run RunOnConsole(F&& command) {
        ConsolePlatform console;
        Platform& previous = CurrentPlatform();
        InstallPlatform(&console);
        Run run;
        Streams streams = CapturedStreams([&] { run.status = command(); });
        InstallPlatform(&previous);
        run.out = streams.out;
        run.err = streams.err;
        return run;
    }
};

TEST_F(ZaqctlCommands, DsnPrintsTheListInItsOrderWithKinds) {
    for (const char* name : {"b", "A", "a", "Сейсмика"}) {
        ini->AddSystemSource(name, "Driver=SQLite3\n");
    }
    ini->AddUserSource("C", "Driver=SQLite3\n");
    Run run = RunOnConsole([] { return RunDsnCommand({}); });
    EXPECT_EQ(run.status, 0);
    // System sources come before user sources, each group sorted by itself: C stands last although
    // it would fall between b and the Cyrillic name in a single list that ignores case. The
    // sources were added as b, A, a, so the order isn't that of adding.
    EXPECT_EQ(run.out, "A\tSystem\na\tSystem\nb\tSystem\nСейсмика\tSystem\nC\tUser\n");
    EXPECT_EQ(run.err, "");

    EXPECT_EQ(RunOnConsole([] { return RunDsnCommand({"extra"}); }).status, 2);
}

TEST_F(ZaqctlCommands, ConnectTestsTheChosenDatabaseFromTheSettingsFile) {
    SettingsDirectories dirs;
    AddSqliteSource("zq_ctl_zaq");
    AddPostgresSource("zq_ctl_css");
    dirs.WriteWindowsFile(
        "[DATABASE]\r\nODBC=zq_ctl_zaq\r\nUSER=ctl\r\nPASSWORD=ctl-pass-77\r\n"
        "ODBC_CSS=zq_ctl_css\r\nUSER_CSS=" +
        services.pgUser + "\r\nPASSWORD_CSS=" + services.pgPassword + "\r\n");
    AddSecret("ctl-pass-77");

    for (const auto& [args, dataSource] :
         {std::pair{std::vector<std::string>{}, std::string("zq_ctl_zaq")},
          std::pair{std::vector<std::string>{"zaq"}, std::string("zq_ctl_zaq")},
          std::pair{std::vector<std::string>{"css"}, std::string("zq_ctl_css")}}) {
        SCOPED_TRACE(dataSource);
        Run run = RunOnConsole([&] { return RunConnectCommand(args); });
        EXPECT_EQ(run.status, 0);
        // rfind with position 0 can match at the start only, so this tests how the output begins.
        EXPECT_EQ(run.out.rfind("Подключение к источнику данных!\nУспешное подключение к DSN: " +
                                    dataSource + "\t\n",
                                0),
                  0u)
            << run.out;
        EXPECT_NE(run.out.find("Количество таблиц: 0\n"), std::string::npos);
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(ZaqctlCommands, ConnectTakesTheConnectionWordsAsZaqsettingsDoes) {
    SettingsDirectories dirs;
    AddSqliteSource("zq_ctl_file");
    AddSqliteSource("ZQ_CTL_WORDS");
    dirs.WriteWindowsFile("[DATABASE]\r\nODBC=zq_ctl_file\r\nUSER=file\r\n");
    // The command itself gets no arguments, so the source and user can come only from the recorded
    // command line, which must win over the file. Both are expected in capitals, op as OP, which
    // is why the source was added as ZQ_CTL_WORDS.
    RecordCommandLine({"zaqctl", "odbc=zq_ctl_words", "user=op"});
    Run run = RunOnConsole([] { return RunConnectCommand({}); });
    // Takes the words back out, or later tests in this process would connect with them.
    RecordCommandLine({"zaqctl"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("Подключение к источнику данных!\nУспешное подключение к DSN: "
                            "ZQ_CTL_WORDS\t\nПользователь: OP\n",
                            0),
              0u)
        << run.out;
}

TEST_F(ZaqctlCommands, ConnectFailureGoesToStderrWithStatusOne) {
    SettingsDirectories dirs;
    AddPostgresSource("zq_ctl_refuse");
    std::string wrong = "wrong-" + services.pgPassword;
    dirs.WriteLocalFile("[DATABASE]\r\nODBC=zq_ctl_refuse\r\nUSER=" + services.pgUser +
                        "\r\nPASSWORD=" + wrong + "\r\n");
    AddSecret(wrong);
    Run run = RunOnConsole([] { return RunConnectCommand({}); });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // The driver's failure is headed by whatever ExecutableName() returns, while the message for a
    // source that isn't set, below, begins with a fixed "zaqctl connect:".
    EXPECT_EQ(
        run.err.rfind(ExecutableName() + ": Ошибка при подключении к базе данных: При попытке "
                                         "подключения к базе данных произошла ошибка:\n",
                      0),
        0u)
        << run.err;
    EXPECT_NE(run.err.find("password authentication failed"), std::string::npos);

    // No CSS database configured: said plainly, no driver asked.
    Run css = RunOnConsole([] { return RunConnectCommand({"css"}); });
    EXPECT_EQ(css.status, 1);
    EXPECT_EQ(css.err, "zaqctl connect: no CSS data source is set (DATABASE.ODBC_CSS)\n");
    // Blanks, kept by quotes, name no data source either.
    dirs.WriteLocalFile("[DATABASE]\r\nODBC_CSS=\"  \"\r\n");
    Run blank = RunOnConsole([] { return RunConnectCommand({"css"}); });
    EXPECT_EQ(blank.status, 1);
    EXPECT_EQ(blank.err, css.err);

    // An unknown word and a second database are both wrong usage, told from a failed connection by
    // status 2.
    for (const auto& args :
         {std::vector<std::string>{"both"}, std::vector<std::string>{"zaq", "css"}}) {
        EXPECT_EQ(RunOnConsole([&] { return RunConnectCommand(args); }).status, 2);
    }
}

}  // namespace
}  // namespace zaq::test
