/*
 * Drives the process-wide connection against real SQLite, PostgreSQL and MariaDB databases and
 * judges it mostly by the message boxes it shows. A test adds data sources, prepares tables over a
 * session of its own, stores the connection settings and then connects with output captured. The
 * helpers at the top build the expected report text or take a shown report apart. Boxes pile up
 * during a test, so a loop notes their number before each connect and looks at the last one after
 * it.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>

#include "DbTest.h"
#include "db/ProcessConnection.h"
#include "platform/Encoding.h"
#include "settings/Settings.h"
#include "support/OdbcSession.h"

namespace zaq::test {
namespace {

using db::ProcessConnectionHandle;

constexpr char kReportCaption[] = "Подключение к источнику данных!";
constexpr char kErrorCaption[] = "Ошибка при подключении к базе данных";
constexpr char kErrorLead[] = "При попытке подключения к базе данных произошла ошибка:\r\n";
constexpr char kDsnNotFound[] =
    "[unixODBC][Driver Manager]Data source name not found and no default driver specified";

// The tab before the first line break belongs to the report's text and is compared like the rest.
std::string ReportHeader(const std::string& dataSource, const std::string& user) {
    return "Успешное подключение к DSN: " + dataSource + "\t\r\nПользователь: " + user + "\r\n\r\n";
}

// With no tables only the count line is left, so an empty list gives a count of 0 and nothing
// after it.
std::string TableLines(const std::vector<std::string>& tables) {
    std::string text = "Количество таблиц: " + std::to_string(tables.size()) + "\r\n";
    for (const auto& table : tables) {
        text += "\t" + table + "\r\n";
    }
    return text;
}

void ExpectReportBox(const MessageBoxRequest& box) {
    EXPECT_EQ(box.caption, kReportCaption);
    EXPECT_EQ(box.icon, MessageIcon::Information);
    EXPECT_EQ(box.buttons, MessageButtons::Ok);
    EXPECT_EQ(box.owner, MessageOwner::None);
}

// The fixed lead must open the text, while the driver's part may stand anywhere in it, since its
// prefixes and codes differ from driver to driver.
void ExpectErrorBox(const MessageBoxRequest& box, const std::string& driverMessagePart) {
    EXPECT_EQ(box.caption, kErrorCaption);
    EXPECT_EQ(box.icon, MessageIcon::Error);
    EXPECT_EQ(box.buttons, MessageButtons::Ok);
    EXPECT_EQ(box.owner, MessageOwner::None);
    EXPECT_EQ(box.text.rfind(kErrorLead, 0), 0u) << box.text;
    EXPECT_NE(box.text.find(driverMessagePart), std::string::npos) << box.text;
    // The driver's text arrives whole and readable, not as a stand-in.
    EXPECT_GT(box.text.size(), std::string(kErrorLead).size() + 10);
}

// The table lines of a report, after its count line, and the count it claims.
struct ListedTables {
    // Stays -1 when the text has no count line, which can never equal the number of names and so
    // fails the callers' comparison.
    int count = -1;
    std::vector<std::string> names;
};

ListedTables ParseTables(const std::string& text) {
    ListedTables listed;
    std::smatch match;
    static const std::regex countLine("Количество таблиц: (\\d+)\r\n");
    if (!std::regex_search(text, match, countLine)) {
        return listed;
    }
    listed.count = std::stoi(match[1]);
    // A copy of its own, because the iterator below keeps pointing into the string it searches.
    std::string rest = match.suffix();
    // One tab, then everything up to the line break. A name with a raw line break in it would not
    // be read back whole.
    static const std::regex tableLine("\t([^\r\n]*)\r\n");
    for (std::sregex_iterator it(rest.begin(), rest.end(), tableLine), end; it != end; ++it) {
        listed.names.push_back((*it)[1]);
    }
    return listed;
}

// Adds nothing to the base; it gives these tests a suite name of their own.
class ProcessConnection : public DbTest {};

TEST_F(ProcessConnection, ReportNamesSourceUserAndEveryTableOnEachDriver) {
    enum class Kind { Sqlite, Postgres, Mariadb };
    struct Case {
        const char* name;
        Kind kind;
    };
    const Case cases[] = {
        {"SQLite", Kind::Sqlite}, {"PostgreSQL", Kind::Postgres}, {"MariaDB", Kind::Mariadb}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each driver gets a new source name, because the driver manager remembers for the whole
        // process what it once found under a name.
        const std::string dsn = std::string("zq_") + c.name;
        std::string connection;
        std::string user = "zaq_operator";
        std::string password = "sqlite-pass-7Hq";
        std::vector<std::string> tables;
        // A plain function pointer, which lambdas without captures convert to. Only PostgreSQL
        // needs another one: it folds unquoted names to small letters, and the report would then
        // list zq_event instead of ZQ_EVENT.
        std::string (*quote)(const std::string&) = [](const std::string& n) { return n; };
        switch (c.kind) {
            case Kind::Sqlite:
                connection = services.SqliteConnectionString(AddSqliteSource(dsn));
                // The SQLite driver lists tables in creation order.
                tables = {"ZQ_ORIGIN", "ZQ_EVENT"};
                break;
            case Kind::Postgres:
                connection = AddPostgresSource(dsn);
                user = services.pgUser;
                password = services.pgPassword;
                tables = {"ZQ_EVENT", "ZQ_ORIGIN"};
                quote = [](const std::string& n) { return "\"" + n + "\""; };
                break;
            case Kind::Mariadb:
                connection = AddMariadbSource(dsn);
                user = services.mariadbUser;
                password = services.mariadbPassword;
                tables = {MariadbTableName("EVENT"), MariadbTableName("ORIGIN")};
                break;
        }
        {
            // The inner block ends this session before the connection under test is opened, so
            // only finished tables are there to be listed.
            OdbcSession session(connection);
            EXPECT_EQ(session.error(), "");
            // PostgreSQL and MariaDB list by name: creating in reverse shows that.
            for (auto it = tables.rbegin(); it != tables.rend(); ++it) {
                // SQLite leaves the loop at once. Its tables are created further down in the
                // listed order, because that is the order its driver reports.
                if (c.kind == Kind::Sqlite) {
                    break;
                }
                if (c.kind == Kind::Mariadb) {
                    // Registered before it is created, so that the table is dropped at the end
                    // even if the test stops right here.
                    DropMariadbTableAtEnd(*it);
                }
                ASSERT_EQ(session.Exec("CREATE TABLE " + quote(*it) + " (ID INTEGER)"),
                          std::nullopt);
            }
            if (c.kind == Kind::Sqlite) {
                for (const auto& table : tables) {
                    ASSERT_EQ(session.Exec("CREATE TABLE " + table + " (ID INTEGER)"),
                              std::nullopt);
                }
            }
            // Views are not tables.
            std::string view = c.kind == Kind::Mariadb ? MariadbTableName("VIEW") : "ZQ_VIEW";
            if (c.kind == Kind::Mariadb) {
                DropMariadbTableAtEnd(view);
                // The database is shared and outlives the test, so a view left by an earlier run
                // could still hold the name.
                EXPECT_EQ(session.Exec("DROP VIEW IF EXISTS " + view), std::nullopt);
            }
            ASSERT_EQ(session.Exec("CREATE VIEW " + quote(view) + " AS SELECT 1 AS X"),
                      std::nullopt);
        }
        UseZaq(dsn, user, password);
        std::size_t before = boxes().size();
        ASSERT_TRUE(ConnectCaptured(true, true));
        ASSERT_EQ(boxes().size(), before + 1);
        const MessageBoxRequest& box = boxes().back();
        ExpectReportBox(box);
        if (c.kind == Kind::Mariadb) {
            // The shared MariaDB database and the server's own schemas may hold more tables.
            EXPECT_EQ(box.text.rfind(ReportHeader(dsn, user), 0), 0u) << box.text;
            ListedTables listed = ParseTables(box.text);
            // The claimed count has to match the lines really shown, whatever other tables the
            // server adds.
            EXPECT_EQ(listed.count, static_cast<int>(listed.names.size()));
            for (const auto& table : tables) {
                EXPECT_NE(std::find(listed.names.begin(), listed.names.end(), table),
                          listed.names.end())
                    << table << " missing from\n"
                    << box.text;
            }
        } else {
            // These two databases belong to the test alone, so the whole text can be compared.
            // That also proves the view is not listed, which the MariaDB branch does not check.
            EXPECT_EQ(box.text, ReportHeader(dsn, user) + TableLines(tables));
        }
        EXPECT_NE(ProcessConnectionHandle(), nullptr);
    }
}

TEST_F(ProcessConnection, DatabaseWithoutTablesEndsReportWithCountZero) {
    AddSqliteSource("zq_empty_lite");
    AddPostgresSource("zq_empty_pg");
    // The explicit std::string values give both tuples the same type; without that the braced list
    // could not be looped over.
    for (const auto& [dsn, user, password] :
         {std::tuple{std::string("zq_empty_lite"), std::string("somebody"),
                     std::string("lite-pass-Q81")},
          std::tuple{std::string("zq_empty_pg"), services.pgUser, services.pgPassword}}) {
        SCOPED_TRACE(dsn);
        UseZaq(dsn, user, password);
        std::size_t before = boxes().size();
        ASSERT_TRUE(ConnectCaptured(true, true));
        ASSERT_EQ(boxes().size(), before + 1);
        EXPECT_EQ(boxes().back().text, ReportHeader(dsn, user) + "Количество таблиц: 0\r\n");
    }
}

// The string constructor repeats a single byte only, and a Cyrillic letter takes two in UTF-8.
std::string Repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// Each server's longest names: 64 characters on MariaDB (128 bytes in Cyrillic), 63 bytes on
// PostgreSQL (ending in the second half of a two-byte letter's neighbour), any length on
// SQLite. The server's own catalogue confirms that it keeps each name as given.
TEST_F(ProcessConnection, LongTableNamesArriveWholeOnEachDriver) {
    const std::string sqliteFile = AddSqliteSource("zq_long_lite");
    const std::string pg = AddPostgresSource("zq_long_pg");
    const std::string maria = AddMariadbSource("zq_long_maria");
    // Longer than needed on purpose: the case below cuts it to 64 characters, whatever the length
    // of the part that makes it unique.
    const std::string mariaLatin = MariadbTableName("L") + std::string(64, 'L');
    // Filled up to 64 characters below. The size counts bytes, and the one Cyrillic letter takes
    // two, so with the rest in ASCII a name of 20 bytes has 19 characters and gets 64 - 20 + 1 =
    // 45 more.
    const std::string mariaCyrillic = MariadbTableName("Ж");
    struct Case {
        std::string dsn;
        std::string connection;
        std::string user;
        std::string password;
        std::vector<std::string> tables;
        std::string catalogue;  // counts the tables of that name; {} for the name
    };
    // The PostgreSQL names are each exactly 63 bytes: 63 Latin letters, or 31 two-byte letters
    // with one Latin letter after or before them. With the Latin letter in front, each two-byte
    // letter starts at an odd offset, so a cut at an even one would split it.
    Case cases[] = {
        {"zq_long_lite",
         services.SqliteConnectionString(sqliteFile),
         "",
         "",
         {std::string(70, 'L'), Repeated("Ж", 40)},
         "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = '{}'"},
        {"zq_long_pg",
         pg,
         services.pgUser,
         services.pgPassword,
         {std::string(63, 'P'), Repeated("Ж", 31) + "P", "P" + Repeated("Ж", 31)},
         "SELECT COUNT(*) FROM pg_class WHERE relname = '{}'"},
        {"zq_long_maria",
         maria,
         services.mariadbUser,
         services.mariadbPassword,
         {mariaLatin.substr(0, 64),
          mariaCyrillic + Repeated("Ж", 64 - static_cast<int>(mariaCyrillic.size()) + 1)},
         "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = '" +
             services.mariadbDatabase + "' AND table_name = '{}'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dsn);
        {
            OdbcSession session(c.connection);
            EXPECT_EQ(session.error(), "");
            for (const std::string& table : c.tables) {
                if (c.dsn == "zq_long_maria") {
                    DropMariadbTableAtEnd("`" + table + "`");
                }
                // MariaDB quotes names with backticks, since by default it reads double quotes as
                // a string; the other two take the standard double quotes.
                const std::string quoted =
                    c.dsn == "zq_long_maria" ? "`" + table + "`" : "\"" + table + "\"";
                ASSERT_EQ(session.Exec("CREATE TABLE " + quoted + " (ID INTEGER)"), std::nullopt);
                std::string count = c.catalogue;
                count.replace(count.find("{}"), 2, table);
                // A server that shortened the name would have no table under the full one and
                // answer 0. This keeps a server's cut from being taken for a fault of the report.
                EXPECT_EQ(session.QueryNumber(count), 1) << table;
            }
        }
        UseZaq(c.dsn, c.user, c.password);
        std::size_t before = boxes().size();
        ASSERT_TRUE(ConnectCaptured(true, true));
        ASSERT_EQ(boxes().size(), before + 1);
        ListedTables listed = ParseTables(boxes().back().text);
        EXPECT_EQ(listed.count, static_cast<int>(listed.names.size()));
        for (const std::string& table : c.tables) {
            // Searched for rather than compared in order, because the MariaDB list may hold tables
            // of others.
            EXPECT_NE(std::find(listed.names.begin(), listed.names.end(), table),
                      listed.names.end())
                << table << " missing from\n"
                << boxes().back().text;
        }
    }
}

// A line break in a name would make a line of its own in the report; escaped, the name stays
// on its line and reads as itself.
TEST_F(ProcessConnection, ControlCharactersInNamesArePrintedEscaped) {
    const std::string pg = AddPostgresSource("zq_ctl_pg");
    {
        OdbcSession session(pg);
        EXPECT_EQ(session.error(), "");
        ASSERT_EQ(session.Exec("CREATE TABLE \"ix\n-- drop table canary;\" (ID INTEGER)"),
                  std::nullopt);
        // Both control characters stand inside a quoted name, where PostgreSQL accepts them.
        ASSERT_EQ(session.Exec("CREATE TABLE \"tab\there\x1b[0m\" (ID INTEGER)"), std::nullopt);
    }
    UseZaq("zq_ctl_pg", services.pgUser, services.pgPassword);
    ASSERT_TRUE(ConnectCaptured(true, true));
    ASSERT_EQ(boxes().size(), 1u);
    // The whole text is compared, so a raw line break would show up as a difference. The names
    // come in the server's order, ix before tab.
    EXPECT_EQ(boxes()[0].text,
              ReportHeader("zq_ctl_pg", services.pgUser) +
                  TableLines({"ix\\n-- drop table canary;", "tab\\there\\x1b[0m"}));
}

TEST_F(ProcessConnection, SuccessWithoutReportShowsNothing) {
    AddSqliteSource("zq_quiet");
    AddPostgresSource("zq_quiet_pg");
    UseZaq("zq_quiet", "someone", "quiet-pass-1");
    EXPECT_TRUE(ConnectCaptured(false, true));
    UseZaq("zq_quiet_pg", services.pgUser, services.pgPassword);
    EXPECT_TRUE(ConnectCaptured(false, true));
    // Looked at after both connects, so neither driver may have caused a box or written to stdout
    // or stderr.
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(output(), "");
    // Silence alone would not prove success; a statement on the shared handle shows that the
    // connection is alive.
    EXPECT_EQ(ExecOn(ProcessConnectionHandle(), "SELECT 1"), std::nullopt);
}

// MariaDB's driver takes the password from a connection string: it arrives whole, whatever
// braces and separators it holds.
TEST_F(ProcessConnection, PasswordWithBracesAndSeparatorsReachesTheServerWhole) {
    const char* socket = std::getenv("ZAQ_MARIADB_SOCKET");
    // The account's name is needed as the user name, so a process whose user id has no entry skips
    // the test too.
    const passwd* me = getpwuid(getuid());
    if (socket == nullptr || *socket == '\0' || me == nullptr) {
        GTEST_SKIP() << "ZAQ_MARIADB_SOCKET is not set";
    }
    // The services' administrator is the account that started them, known by its socket.
    OdbcSession admin("Driver=MariaDB Unicode;Socket=" + std::string(socket) +
                      ";UID=" + me->pw_name);
    // A machine may have the socket and still not let this account in as administrator. That says
    // nothing about the code under test, so it skips instead of failing.
    if (!admin.error().empty()) {
        GTEST_SKIP() << "no MariaDB administrator over the socket: " << admin.error();
    }
    // In a connection string a semicolon ends a value unless the value is in braces, and inside
    // braces a closing brace has to be doubled. This password would therefore be written as
    // {a}}b;c{d=}}}}e}; left as it is, it would end at the first closing brace.
    const std::string password = "a}b;c{d=}}e";
    // Clears away an account that a run stopped halfway may have left, or the creation below would
    // fail.
    admin.Exec("drop user if exists 'zq_brace'@'127.0.0.1'");
    ASSERT_EQ(admin.Exec("create user 'zq_brace'@'127.0.0.1' identified by '" + password + "'"),
              std::nullopt);
    // The new account needs some right on the shared database before the server lets it open that
    // database.
    ASSERT_EQ(
        admin.Exec("grant select on " + services.mariadbDatabase + ".* to 'zq_brace'@'127.0.0.1'"),
        std::nullopt);
    AddMariadbSource("zq_brace_maria");
    UseZaq("zq_brace_maria", "zq_brace", password);
    // On failure the last box says why, but there may be no box at all, hence the check for empty.
    EXPECT_TRUE(ConnectCaptured(false, true))
        << (boxes().empty() ? std::string() : boxes().back().text);
    EXPECT_EQ(ExecOn(ProcessConnectionHandle(), "SELECT 1"), std::nullopt);
    // Ends the account's session before the account itself is dropped.
    db::Disconnect();
    EXPECT_EQ(admin.Exec("drop user 'zq_brace'@'127.0.0.1'"), std::nullopt);
}

TEST_F(ProcessConnection, WrongPasswordShowsTheDriversMessageAlsoWithoutReport) {
    AddPostgresSource("zq_pg_refuse");
    AddMariadbSource("zq_maria_refuse");
    struct Case {
        std::string dsn;
        std::string user;
        std::string password;
        std::string driverSays;
    };
    // The user names are real and only the passwords are wrong, so the refusal comes from the
    // server and not from the driver manager.
    const Case cases[] = {
        {"zq_pg_refuse", services.pgUser, "wrong-" + services.pgPassword,
         "password authentication failed for user \"" + services.pgUser + "\""},
        {"zq_maria_refuse", services.mariadbUser, "wrong-" + services.mariadbPassword,
         "Access denied for user '" + services.mariadbUser + "'"},
    };
    for (const auto& c : cases) {
        // The report flag governs the success report only; the error box has to be the same either
        // way.
        for (bool report : {true, false}) {
            SCOPED_TRACE(c.dsn + (report ? " with report" : " without report"));
            UseZaq(c.dsn, c.user, c.password);
            std::size_t before = boxes().size();
            EXPECT_FALSE(ConnectCaptured(report, true));
            ASSERT_EQ(boxes().size(), before + 1);
            ExpectErrorBox(boxes().back(), c.driverSays);
            // The handles stay, unconnected.
            EXPECT_NE(ProcessConnectionHandle(), nullptr);
        }
    }
}

TEST_F(ProcessConnection, BadSourcesGiveAClearMessageFromDriverOrManager) {
    AddClosedPortSource("zq_pg_down", false);
    AddClosedPortSource("zq_maria_down", true);
    struct Case {
        const char* name;
        std::string dsn;  // UTF-8
        std::string driverSays;
    };
    // The first three names are not in any ini file, so the driver manager answers without loading
    // a driver. The last two exist, and there the driver itself reports that nobody listens on the
    // port.
    const Case cases[] = {
        {"missing source", "zq_no_such_source", kDsnNotFound},
        {"Cyrillic missing source", "ЗАК_нет_такого", kDsnNotFound},
        {"empty name", "", kDsnNotFound},
        {"name longer than the manager allows", std::string(63, 'N'),
         "[unixODBC][Driver Manager]Invalid string or buffer length"},
        {"PostgreSQL down", "zq_pg_down", "Connection refused"},
        {"MariaDB down", "zq_maria_down", "Can't connect to server on '127.0.0.1'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseZaq(c.dsn, "zaq", "bad-source-pass");
        std::size_t before = boxes().size();
        // The report is asked for, yet only the error box may appear: exactly one more box than
        // before.
        EXPECT_FALSE(ConnectCaptured(true, true));
        ASSERT_EQ(boxes().size(), before + 1);
        ExpectErrorBox(boxes().back(), c.driverSays);
    }
}

TEST_F(ProcessConnection, CyrillicNamesReachTheDriverManagerAndTheReport) {
    AddSqliteSource("Сейсмика");
    UseZaq("Сейсмика", "Оператор", "пароль-Ё");
    // The source is found only if its name reaches the driver manager with the same bytes as in
    // the ini file, so success already covers the conversion of the name. The report then covers
    // the user name.
    ASSERT_TRUE(ConnectCaptured(true, true));
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, ReportHeader("Сейсмика", "Оператор") + "Количество таблиц: 0\r\n");
}

TEST_F(ProcessConnection, EachConnectReplacesTheConnectionOfTheOneBefore) {
    std::string zaqFile = AddSqliteSource("zq_zaq_db");
    std::string cssFile = AddSqliteSource("zq_css_db");
    {
        // Each file gets one table that the other lacks, so that a query can tell later which
        // database is connected.
        OdbcSession zaq(services.SqliteConnectionString(zaqFile));
        EXPECT_EQ(zaq.error(), "");
        ASSERT_EQ(zaq.Exec("CREATE TABLE ZAQ_ONLY (ID INTEGER)"), std::nullopt);
        OdbcSession css(services.SqliteConnectionString(cssFile));
        EXPECT_EQ(css.error(), "");
        ASSERT_EQ(css.Exec("CREATE TABLE CSS_ONLY (ID INTEGER)"), std::nullopt);
    }
    // Both sets of settings are in place from the start; from here on only the second argument of
    // the connect call decides which one is used.
    UseZaq("zq_zaq_db", "zaq_user", "zaq-pass-1");
    UseCss("zq_css_db", "css_user", "css-pass-2");
    const std::string zaqReport = ReportHeader("zq_zaq_db", "zaq_user") + TableLines({"ZAQ_ONLY"});
    const std::string cssReport = ReportHeader("zq_css_db", "css_user") + TableLines({"CSS_ONLY"});

    ASSERT_TRUE(ConnectCaptured(true, true));
    // Succeeds only on the first file, so it proves the target of the connection independently of
    // the report text.
    EXPECT_EQ(ExecOn(ProcessConnectionHandle(), "SELECT * FROM ZAQ_ONLY"), std::nullopt);
    ASSERT_TRUE(ConnectCaptured(true, false));
    EXPECT_EQ(ExecOn(ProcessConnectionHandle(), "SELECT * FROM CSS_ONLY"), std::nullopt);
    // Going back shows that nothing of the second connection is left in the handle or in the
    // report.
    ASSERT_TRUE(ConnectCaptured(true, true));
    EXPECT_EQ(ExecOn(ProcessConnectionHandle(), "SELECT * FROM ZAQ_ONLY"), std::nullopt);

    ASSERT_EQ(boxes().size(), 3u);
    EXPECT_EQ(boxes()[0].text, zaqReport);
    EXPECT_EQ(boxes()[1].text, cssReport);
    EXPECT_EQ(boxes()[2].text, zaqReport);
}

TEST_F(ProcessConnection, RepeatedConnectsKeepOneSessionAndDisconnectEndsIt) {
    std::string database = AddPostgresSource("zq_sessions");
    // Cuts the database name out of the connection string: 9 is the length of "Database=", and the
    // name runs to the next semicolon or to the end. From "Database=abc;Port=1" it takes abc.
    std::string name = database.substr(database.find("Database=") + 9);
    name = name.substr(0, name.find(';'));
    // The observer is connected to another database, so its own session is not part of the count.
    OdbcSession observer(services.PostgresConnectionString("zaq"));
    EXPECT_EQ(observer.error(), "");
    const std::string count =
        "SELECT COUNT(*) FROM pg_stat_activity WHERE datname = '" + name + "'";

    UseZaq("zq_sessions", services.pgUser, services.pgPassword);
    // If a connect left the session before it open, the count after three rounds would be 3
    // instead of 1.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(ConnectCaptured(false, true));
    }
    EXPECT_EQ(observer.QueryNumber(count), 1);

    Captured([] { db::Disconnect(); });
    // The server notices the end of a session a moment after the client closes it.
    long sessions = -1;
    // Asks up to 100 times with 20 ms between, about two seconds in all, and stops as soon as the
    // count is 0. The starting value of -1 makes sure that it asks at least once.
    for (int i = 0; i < 100 && sessions != 0; ++i) {
        sessions = observer.QueryNumber(count);
        if (sessions != 0) {
            usleep(20000);
        }
    }
    EXPECT_EQ(sessions, 0);
    // Disconnect ends the session but keeps the handle allocated, as a refused connect does.
    EXPECT_NE(ProcessConnectionHandle(), nullptr);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(ProcessConnection, CssSettingsAreUsedForTheCssDatabase) {
    AddSqliteSource("zq_css_only");
    // This source is never added, so a connect that used the wrong settings would fail with an
    // error box instead of the report.
    UseZaq("zq_not_this_one", "zaq_user", "zaq-pass-3");
    UseCss("zq_css_only", "Пользователь CSS", "css-pass-4");
    ASSERT_TRUE(ConnectCaptured(true, false));
    ASSERT_EQ(boxes().size(), 1u);
    ExpectReportBox(boxes()[0]);
    // The user name mixes Cyrillic, a space and Latin letters, and has to appear in the report
    // unchanged.
    EXPECT_EQ(boxes()[0].text,
              ReportHeader("zq_css_only", "Пользователь CSS") + "Количество таблиц: 0\r\n");
}

}  // namespace
}  // namespace zaq::test
