/*
 * Runs the settings store's Load as at program start and checks which source of settings wins: the
 * command line, then the local file, then the Windows file, then the built-in defaults. A test
 * first adds data sources and writes the files, then LoadWith records the command line and calls
 * Load, and the outcome is read from the global settings and the recorded message boxes. Settings
 * and boxes both outlive a single Load, so tests that load more than once reset the former and
 * count the latter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DbTest.h"
#include "SettingsDirectories.h"
#include "db/ProcessConnection.h"
#include "platform/Encoding.h"
#include "platform/ProcessInfo.h"
#include "settings/Settings.h"
#include "store/CSettingsStore.h"

namespace zaq::test {
namespace {

constexpr char kReportCaption[] = "Подключение к источнику данных!";
constexpr char kErrorCaption[] = "Ошибка при подключении к базе данных";

// Builds the whole file text with CRLF line ends. The values go in as they are, so none of them
// may hold a line break.
std::string SettingsFile(const std::string& dataSource, const std::string& user,
                         const std::string& password, const std::string& zaqDirectory) {
    return "[DATABASE]\r\nODBC=" + dataSource + "\r\nUSER=" + user + "\r\nPASSWORD=" + password +
           "\r\n[ZAQ]\r\nDIR=" + zaqDirectory + "\r\n";
}

std::string Header(const std::string& dataSource, const std::string& user) {
    return "Успешное подключение к DSN: " + dataSource + "\t\r\nПользователь: " + user + "\r\n\r\n";
}

// Load with its real sources: the command line, the two settings files and the defaults,
// each tried with a connection to a real data source.
class StartupLoad : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // A skip inside the base SetUp only returns from that function, so it has to be asked for
        // here before more is set up.
        if (IsSkipped()) {
            return;
        }
        dirs = std::make_unique<SettingsDirectories>();
    }
    void TearDown() override {
        // The directories go before the base class cleans up, and the recorded command line
        // shrinks to the bare program name so that no connection words stay behind for a later
        // test in the same process.
        dirs.reset();
        RecordCommandLine(std::vector<std::string>{"zaqsettings"});
        DbTest::TearDown();
    }

    // The program name goes in front because a recorded command line starts with it; the callers
    // pass only the words after it. The store is new on each call, so results carry over only
    // through the global settings.
    bool LoadWith(std::vector<std::string> words) {
        words.insert(words.begin(), "zaqsettings");
        RecordCommandLine(std::move(words));
        CSettingsStore store;
        return Captured([&] { return store.Load(); });
    }

    // The settings hold cp1251 while the expected paths here are UTF-8, so the value is converted
    // before it is compared.
    std::string ZaqDirectory() const { return Cp1251ToUtf8(GlobalSettings().zaqDirectory.view()); }

    std::unique_ptr<SettingsDirectories> dirs;
};

TEST_F(StartupLoad, CommandLineSourceConnectsAndTheLocalFileGivesTheRest) {
    // The source is registered in capitals because Load turns the Latin letters of the command
    // line into capitals: odbc=zq_cmdline is looked up as ZQ_CMDLINE.
    AddSqliteSource("ZQ_CMDLINE");
    dirs->WriteLocalFile(SettingsFile("zq_local", "local", "local-pass-1", "/from/local"));
    dirs->WriteWindowsFile(SettingsFile("zq_win_unread", "win", "win-pass-2", "/from/windows"));
    AddSecret("cmd-secret-1");
    // Both spellings are registered, since the password is typed in small letters but kept and
    // used in capitals, and neither may show up in any output.
    AddSecret("CMD-SECRET-1");

    EXPECT_TRUE(LoadWith({"odbc=zq_cmdline", "user=operator", "password=cmd-secret-1", "more"}));

    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].caption, kReportCaption);
    EXPECT_EQ(boxes()[0].text, Header("ZQ_CMDLINE", "OPERATOR") + "Количество таблиц: 0\r\n");
    const Settings& settings = GlobalSettings();
    EXPECT_EQ(settings.password, "CMD-SECRET-1");
    // The command line names no directory, so this value can only come from the local file; the
    // Windows file holds a different one.
    EXPECT_EQ(ZaqDirectory(), "/from/local");
    EXPECT_EQ(settings.lastIdSource, 1);
}

TEST_F(StartupLoad, CommandLineSourceThatFailsGivesUpWithTheFilesSettings) {
    // This source works, so a fallback to the Windows file's connection would make Load return
    // true. The test expects false and exactly one box, while the directory is still taken from
    // that file.
    AddSqliteSource("zq_win_after_cmd");
    dirs->WriteWindowsFile(SettingsFile("zq_win_after_cmd", "win", "win-pass-2", "/from/windows"));

    EXPECT_FALSE(LoadWith({"ODBC=zq_missing"}));

    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].caption, kErrorCaption);
    EXPECT_NE(boxes()[0].text.find("Data source name not found"), std::string::npos);
    EXPECT_EQ(GlobalSettings().dataSource, "ZQ_MISSING");
    EXPECT_EQ(ZaqDirectory(), "/from/windows");
}

TEST_F(StartupLoad, LocalFileBeatsWindowsFileAlsoWhenItsConnectionFails) {
    std::string pg = AddPostgresSource("zq_local_pg");
    // A working source behind the local file: when the wrong password fails, a retry with the
    // Windows file would succeed and be noticed.
    AddSqliteSource("zq_win_behind_local");
    dirs->WriteWindowsFile(
        SettingsFile("zq_win_behind_local", "win", "win-pass-2", "/from/windows"));
    struct Case {
        const char* name;
        std::string password;
        bool connects;
    };
    const Case cases[] = {
        {"local connection succeeds", services.pgPassword, true},
        {"local connection fails", "wrong-" + services.pgPassword, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case loaded, so that the values checked below come from this
        // case's Load.
        ResetGlobalSettings();
        dirs->WriteLocalFile(
            SettingsFile("zq_local_pg", services.pgUser, c.password, "/from/local/Каталог"));
        AddSecret(c.password);
        std::size_t before = boxes().size();

        EXPECT_EQ(LoadWith({}), c.connects);

        ASSERT_EQ(boxes().size(), before + 1);
        EXPECT_EQ(boxes().back().caption, c.connects ? kReportCaption : kErrorCaption);
        if (c.connects) {
            // A search that starts and ends at position 0 is a prefix test; the table list after
            // the header is left open.
            EXPECT_EQ(boxes().back().text.rfind(Header("zq_local_pg", services.pgUser), 0), 0u);
        } else {
            // This text comes from the PostgreSQL server itself, which proves that the local
            // file's source was the one tried.
            EXPECT_NE(boxes().back().text.find("password authentication failed"),
                      std::string::npos);
        }
        EXPECT_EQ(ZaqDirectory(), "/from/local/Каталог");
        EXPECT_EQ(GlobalSettings().dataSource, "zq_local_pg");
    }
}

TEST_F(StartupLoad, WindowsFileIsReadWhenThereIsNoLocalFile) {
    AddSqliteSource("zq_win_only");
    // The first name exists and the second does not; in both cases the directory must come from
    // the Windows file, whether or not the connection succeeds.
    for (const char* dataSource : {"zq_win_only", "zq_windows_missing"}) {
        SCOPED_TRACE(dataSource);
        ResetGlobalSettings();
        dirs->WriteWindowsFile(SettingsFile(dataSource, "win", "win-pass-2", "/from/windows"));
        bool connects = std::string(dataSource) == "zq_win_only";
        std::size_t before = boxes().size();

        EXPECT_EQ(LoadWith({}), connects);

        ASSERT_EQ(boxes().size(), before + 1);
        EXPECT_EQ(boxes().back().caption, connects ? kReportCaption : kErrorCaption);
        EXPECT_EQ(ZaqDirectory(), "/from/windows");
    }
}

// No file is written and no connection word given, so the defaults alone decide. No data source of
// that name is added either, hence the error box.
TEST_F(StartupLoad, WithoutAnySourceTheFactoryConnectionIsTried) {
    AddSecret(kFactoryPassword);
    EXPECT_FALSE(LoadWith({}));
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].caption, kErrorCaption);
    EXPECT_NE(boxes()[0].text.find("Data source name not found"), std::string::npos);
    const Settings& settings = GlobalSettings();
    EXPECT_EQ(settings.dataSource, "ZAQ");
    EXPECT_EQ(settings.user, "ZAQ");
    EXPECT_EQ(settings.password, "DFY");
    EXPECT_EQ(settings.lastIdSource, 1);
}

TEST_F(StartupLoad, LongCommandLinesAreCutWithoutHarm) {
    AddSqliteSource("zq_win_long_cmd");
    dirs->WriteWindowsFile(SettingsFile("zq_win_long_cmd", "win", "win-pass-2", "/from/windows"));

    // 1000 characters: the source name is cut to its field and refused by the manager.
    EXPECT_FALSE(LoadWith({"ODBC=" + std::string(995, 'x')}));
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].caption, kErrorCaption);
    // Of the 995 letters 63 are left, in capitals like any Latin text from the command line.
    EXPECT_EQ(GlobalSettings().dataSource, std::string(63, 'X'));
    EXPECT_EQ(ZaqDirectory(), "/from/windows");

    // A connection word beyond the 255 characters that are looked at is not seen.
    ResetGlobalSettings();
    // The 300 letters in front push the ODBC word past character 255, so Load goes on to the
    // Windows file, whose source does connect.
    EXPECT_TRUE(LoadWith({std::string(300, 'p'), "ODBC=zq_elsewhere", std::string(700, 'q')}));
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_EQ(boxes()[1].caption, kReportCaption);
    EXPECT_EQ(ZaqDirectory(), "/from/windows");
}

TEST_F(StartupLoad, CyrillicSourceOnTheCommandLineKeepsItsLetters) {
    AddSqliteSource("Сейсмограф");
    EXPECT_TRUE(LoadWith({"odbc=Сейсмограф", "user=Оператор"}));
    ASSERT_EQ(boxes().size(), 1u);
    // Unlike Latin letters, the Cyrillic ones are not turned into capitals: both names come back
    // just as they were typed.
    EXPECT_EQ(boxes()[0].text, Header("Сейсмограф", "Оператор") + "Количество таблиц: 0\r\n");
}

}  // namespace
}  // namespace zaq::test
