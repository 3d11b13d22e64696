/*
 * Runs the data source functions against a throwaway set of ODBC configuration files and checks
 * both what they return and what they leave on disk. The fixture owns a sandbox with a user file
 * and a system file; a test fills these with literal ini text or through WriteDataSource, calls
 * the function in question, then reads back through the API or as raw text. A table of invalid
 * definitions runs as a parameterised suite that demands an unchanged file. The last tests go
 * through the real driver manager, because its memory of names and its error texts show only
 * there.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "db/DataSourceConfig.h"
#include "db/OdbcHandle.h"
#include "db/ProcessConnection.h"
#include "support/OdbcSandbox.h"
#include "support/ReadOnlyFile.h"
#include "support/ScriptedPlatform.h"
#include "support/TempDir.h"

namespace zaq::test {
namespace {

using db::DataSourceAttribute;
using db::DataSourceDefinition;
using db::DataSourceScope;

// Every test gets a user file of its own.
class DataSourceConfigTest : public ::testing::Test {
protected:
    std::string userFile() const { return odbc.userFile(); }
    std::string userText() const { return odbc.userText(); }
    void writeUser(const std::string& text) const { odbc.SetUserFile(text); }

    static DataSourceDefinition Definition(std::string name, std::string driver,
                                           std::vector<DataSourceAttribute> attributes) {
        return {std::move(name), std::move(driver), std::move(attributes)};
    }

    // googletest constructs a new fixture object for each test, so sources written by one test are
    // not there for the next.
    OdbcSandbox odbc{OdbcSandbox::InstalledDrivers()};
};

TEST_F(DataSourceConfigTest, UserFileFollowsOdbciniAndElseTheHomeDirectory) {
    EXPECT_EQ(db::UserDataSourceFile(), userFile());
    ScopedEnv none("ODBCINI", nullptr);
    const std::string file = db::UserDataSourceFile();
    // The suffix has 10 characters. A path shorter than that would wrap the subtraction round, and
    // substr would throw instead of comparing.
    EXPECT_EQ(file.substr(file.size() - 10), "/.odbc.ini");
    EXPECT_EQ(db::SystemDataSourceFile(), odbc.systemFile());
}

TEST_F(DataSourceConfigTest, WrittenSourceReadsBackAndIsListedWithItsDriver) {
    writeUser("[Other]\nDriver=Zaq Test Driver\nDatabase=/keep/me\n");
    const DataSourceDefinition written = Definition(
        "ZAQ work", "PostgreSQL Unicode",
        {{"Servername", "localhost"}, {"Port", "5432"}, {"Database", "zaq"}, {"Empty", ""}});
    ASSERT_TRUE(db::WriteDataSource(written, DataSourceScope::User));

    // Asked for in another case than it was written in. The name that comes back is the one
    // spelled in the file, not the one passed here.
    Result<DataSourceDefinition> read = db::ReadDataSource("zaq WORK", DataSourceScope::User);
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(read->name, "ZAQ work");
    EXPECT_EQ(read->driver, "PostgreSQL Unicode");
    // Vector equality also fixes the order of the keys, and demands that the empty value survives
    // and that Driver does not turn up among the attributes.
    EXPECT_EQ(read->attributes, written.attributes);

    Result<std::vector<db::DataSourceSummary>> listed = db::ListDataSources(DataSourceScope::User);
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 2u);
    EXPECT_EQ((*listed)[0].name, "Other");
    EXPECT_EQ((*listed)[0].driver, "Zaq Test Driver");
    EXPECT_EQ((*listed)[1].name, "ZAQ work");
    EXPECT_EQ((*listed)[1].driver, "PostgreSQL Unicode");
    // The neighbouring section was there before the write; its own keys have to outlast it.
    EXPECT_NE(userText().find("Database=/keep/me"), std::string::npos);
}

TEST_F(DataSourceConfigTest, RewriteLeavesNoOldKeyAndRenameRemovesTheOldSection) {
    ASSERT_TRUE(db::WriteDataSource(
        Definition("First", "SQLite3", {{"Database", "/a.db"}, {"Timeout", "100"}}),
        DataSourceScope::User));
    // The last argument names the source being replaced. Here it equals the new name, so the
    // section is rewritten: Timeout was in the first version but not in the second, and must not
    // linger.
    ASSERT_TRUE(db::WriteDataSource(Definition("First", "SQLite3", {{"Database", "/b.db"}}),
                                    DataSourceScope::User, "First"));
    Result<DataSourceDefinition> read = db::ReadDataSource("First", DataSourceScope::User);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->attributes, (std::vector<DataSourceAttribute>{{"Database", "/b.db"}}));

    // With a different old name the same call is a rename: [Second] appears and [First] has to go,
    // or the user would be left with both.
    ASSERT_TRUE(db::WriteDataSource(Definition("Second", "SQLite3", {{"Database", "/c.db"}}),
                                    DataSourceScope::User, "First"));
    EXPECT_FALSE(db::ReadDataSource("First", DataSourceScope::User));
    read = db::ReadDataSource("Second", DataSourceScope::User);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->attributes, (std::vector<DataSourceAttribute>{{"Database", "/c.db"}}));
}

TEST_F(DataSourceConfigTest, RemoveDeletesOnlyThatSourceAndAnUnknownNameIsNoError) {
    writeUser("[A]\nDriver=SQLite3\nDatabase=/a.db\n\n[B]\nDriver=SQLite3\nDatabase=/b.db\n");
    ASSERT_TRUE(db::RemoveDataSource("A", DataSourceScope::User));
    // What counts is that the source is absent afterwards, so a name that was not there to begin
    // with is a success.
    EXPECT_TRUE(db::RemoveDataSource("Nowhere", DataSourceScope::User));
    Result<std::vector<db::DataSourceSummary>> listed = db::ListDataSources(DataSourceScope::User);
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ((*listed)[0].name, "B");
    // The raw text is searched as well, because a key left behind without its section header would
    // not show in the list.
    EXPECT_EQ(userText().find("/a.db"), std::string::npos);
}

TEST_F(DataSourceConfigTest, ListsSystemSourcesApartAndSkipsTheDriverManagersSection) {
    // [ODBC] holds settings of the driver manager itself, such as Trace, yet has the same shape as
    // a source to code that merely walks the sections.
    odbc.SetSystemFile("[ODBC]\nTrace=No\n\n[Sys]\nDriver=MariaDB Unicode\n");
    writeUser("[Usr]\nDriver=SQLite3\n");
    Result<std::vector<db::DataSourceSummary>> listed =
        db::ListDataSources(DataSourceScope::System);
    ASSERT_TRUE(listed);
    // A count of one proves two things: [ODBC] was passed over, and Usr from the user file was not
    // mixed into the system scope.
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ((*listed)[0].name, "Sys");
    EXPECT_EQ((*listed)[0].driver, "MariaDB Unicode");
    EXPECT_EQ((*listed)[0].scope, DataSourceScope::System);
    EXPECT_TRUE(db::SystemDataSourcesWritable());
}

TEST_F(DataSourceConfigTest, ANameIsFoundInTheUsersFileFirstInAnyCaseAndNeverAsTheOdbcSection) {
    odbc.SetSystemFile(
        "[ODBC]\nTrace=No\n\n[Both]\nDriver=MariaDB Unicode\nServer=sys\n\n"
        "[SysOnly]\nDriver=PostgreSQL Unicode\nDatabase=zaq\n");
    // BOTH stands in each file with a different driver, so the result tells which file was used.
    writeUser("[Other]\nDriver=SQLite3\n\n[BOTH]\nDriver=SQLite3\nDatabase=/tmp/u.db\n");
    struct Case {
        const char* name;
        const char* section;
        const char* driver;
        std::vector<DataSourceAttribute> attributes;
    };
    // "both" must give the user's section alone: the single Database attribute shows that
    // Server=sys from the system file is not merged in. "sysonly" is missing from the user file
    // and falls through to the system one. "Other" has nothing but a driver, which leaves its
    // attributes empty.
    const Case cases[] = {
        {"both", "BOTH", "SQLite3", {{"Database", "/tmp/u.db"}}},
        {"sysonly", "SysOnly", "PostgreSQL Unicode", {{"Database", "zaq"}}},
        {"Other", "Other", "SQLite3", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result<DataSourceDefinition> found = db::FindDataSource(c.name);
        ASSERT_TRUE(found) << found.error().message;
        EXPECT_EQ(found->name, c.section);
        EXPECT_EQ(found->driver, c.driver);
        EXPECT_EQ(found->attributes, c.attributes);
    }
    // The system file does have an [ODBC] section, so the first two names would be found by a
    // plain case-insensitive search; they have to be turned down by name.
    for (const char* absent : {"ODBC", "odbc", "Nowhere"}) {
        EXPECT_FALSE(db::FindDataSource(absent)) << absent;
    }
}

TEST_F(DataSourceConfigTest, LookingAtAMissingUserFileFindsNothingAndCreatesNothing) {
    // Listing and reading differ here: no file means an empty list and success, while asking for
    // one particular source is an error.
    Result<std::vector<db::DataSourceSummary>> listed = db::ListDataSources(DataSourceScope::User);
    ASSERT_TRUE(listed);
    EXPECT_TRUE(listed->empty());
    EXPECT_FALSE(db::ReadDataSource("Any", DataSourceScope::User));
    // A nonzero result from access means the file does not exist, so neither call above created it
    // as a side effect.
    EXPECT_NE(access(userFile().c_str(), F_OK), 0);
}

TEST_F(DataSourceConfigTest, InstalledDriversAreThoseOfOdbcinstIniInFileOrder) {
    Result<std::vector<std::string>> drivers = db::InstalledDrivers();
    ASSERT_TRUE(drivers) << drivers.error().message;
    ASSERT_FALSE(drivers->empty());
    // Relies on the sandbox's driver file naming this driver last; a list sorted or reversed on
    // the way could end in another one.
    EXPECT_EQ(drivers->back(), "Zaq Test Driver");
}

// One definition that WriteDataSource must turn down. The name becomes part of the googletest
// name, so it has to be unique and made of letters and digits; messagePart need only occur
// somewhere in the error text.
struct RefusedCase {
    const char* name;
    DataSourceDefinition definition;
    const char* messagePart;
};

// googletest finds this overload through the namespace of RefusedCase and uses it to print the
// parameter; without it a failure would show the raw bytes of the struct.
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

// Each row breaks one rule. A driver of blanks counts as none, and keys are compared without
// regard to case: "driver" collides with the separate driver field, and "Port" with "PORT".
const RefusedCase kRefused[] = {
    {"EmptyName", {"", "SQLite3", {}}, "Недопустимое имя источника данных"},
    {"NameWithBracket", {"a[b", "SQLite3", {}}, "Недопустимое имя источника данных"},
    {"NameWithSemicolon", {"a;b", "SQLite3", {}}, "Недопустимое имя источника данных"},
    {"NameWithLeadingBlank", {" a", "SQLite3", {}}, "Недопустимое имя источника данных"},
    {"NoDriver", {"A", " ", {}}, "Не выбран драйвер"},
    {"KeyWithEquals", {"A", "SQLite3", {{"a=b", "1"}}}, "Недопустимое имя параметра"},
    {"EmptyKey", {"A", "SQLite3", {{"", "1"}}}, "Недопустимое имя параметра"},
    {"DriverAsKey", {"A", "SQLite3", {{"driver", "x"}}}, "Драйвер задаётся отдельно"},
    {"KeyTwice", {"A", "SQLite3", {{"Port", "1"}, {"PORT", "2"}}}, "задан дважды"},
    {"ValueOverTwoLines", {"A", "SQLite3", {{"Database", "a\nb"}}}, "не может занимать строки"},
};

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class RefusedDefinitionTest : public DataSourceConfigTest,
                              public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedDefinitionTest, IsRefusedAndTheFileKeepsItsBytes) {
    const std::string before = "; kept as it is\n[A]\nDriver=SQLite3\nDatabase=/a.db\n";
    writeUser(before);
    // Passing "A" as the source to replace makes the check sharper: a write that removed the old
    // section before validating the new definition would lose [A].
    Status written = db::WriteDataSource(GetParam().definition, DataSourceScope::User, "A");
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().message.find(GetParam().messagePart), std::string::npos)
        << written.error().message;
    // Compared byte for byte, so a parse and rewrite that dropped the leading comment line would
    // fail too.
    EXPECT_EQ(userText(), before);
}

INSTANTIATE_TEST_SUITE_P(Definitions, RefusedDefinitionTest, ::testing::ValuesIn(kRefused),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(DataSourceConfigTest, WritesIntoAReadOnlyFileReportTheDriverManagerAndChangeNothing) {
    const std::string before = "[A]\nDriver=SQLite3\nDatabase=/a.db\n\n[B]\nDriver=SQLite3\n";
    writeUser(before);
    ReadOnlyFile readOnly(odbc.directory().path(), userFile());
    // Some processes, such as those of root, can write in spite of the file's mode. The refusals
    // below cannot be provoked then.
    if (!readOnly.holds()) {
        GTEST_SKIP() << "this process writes read-only files";
    }

    Status added = db::WriteDataSource(Definition("C", "SQLite3", {}), DataSourceScope::User);
    ASSERT_FALSE(added);
    EXPECT_NE(added.error().message.find("Не удалось записать источник данных \"C\" в файл " +
                                         userFile() + ":\n"),
              std::string::npos)
        << added.error().message;
    // The driver manager's own words follow.
    EXPECT_NE(added.error().message.find("General error request failed"), std::string::npos)
        << added.error().message;

    // Changing, renaming and removing each take their own path to the file. The rename matters
    // most: if the new section cannot be written, the old one must still be there.
    Status changed = db::WriteDataSource(Definition("A", "SQLite3", {{"Database", "/x.db"}}),
                                         DataSourceScope::User, "A");
    EXPECT_FALSE(changed);
    Status renamed =
        db::WriteDataSource(Definition("Z", "SQLite3", {}), DataSourceScope::User, "A");
    EXPECT_FALSE(renamed);
    Status removed = db::RemoveDataSource("B", DataSourceScope::User);
    ASSERT_FALSE(removed);
    EXPECT_NE(removed.error().message.find("Не удалось удалить источник данных \"B\""),
              std::string::npos);
    // Checked once at the end, which covers all four attempts.
    EXPECT_EQ(userText(), before);
}

TEST_F(DataSourceConfigTest, SystemFileThatMayNotBeWrittenIsReportedSo) {
    ReadOnlyFile readOnly(odbc.systemDirectory().path(), odbc.systemFile());
    if (!readOnly.holds()) {
        GTEST_SKIP() << "this process writes read-only files";
    }
    EXPECT_FALSE(db::SystemDataSourcesWritable());
}

bool SqliteDriverInstalled() {
    Result<std::vector<std::string>> drivers = db::InstalledDrivers();
    // A driver list that cannot be read counts as no driver, so the callers skip instead of
    // failing.
    return drivers && std::find(drivers->begin(), drivers->end(), "SQLite3") != drivers->end();
}

// What the database pages do: SQLConnect by name on a connection of their own.
bool ConnectsByName(const std::string& name) {
    // Locals are destroyed in reverse order, so the connection goes before the environment it was
    // allocated from, the order ODBC asks for.
    db::EnvironmentHandle env;
    db::ConnectionHandle connection;
    env.allocate(SQL_NULL_HANDLE);
    // The version has to be set before a connection is allocated; the driver manager otherwise
    // answers the allocation with a function sequence error. The number itself travels in the
    // pointer argument.
    SQLSetEnvAttr(env.get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3),
                  SQL_IS_INTEGER);
    connection.allocate(env.get());
    // SQLConnect takes a pointer to non-const characters, so it gets a writable copy of the name.
    std::string dsn = name;
    const SQLRETURN rc = SQLConnect(connection.get(), reinterpret_cast<SQLCHAR*>(dsn.data()),
                                    SQL_NTS, nullptr, 0, nullptr, 0);
    if (db::Succeeded(rc)) {
        // An open connection has to be disconnected before its handle can be freed.
        SQLDisconnect(connection.get());
        return true;
    }
    return false;
}

TEST_F(DataSourceConfigTest, TestConnectsToASourceDefinedJustNowThatTheCacheStillDenies) {
    if (!SqliteDriverInstalled()) {
        GTEST_SKIP() << "no SQLite3 ODBC driver";
    }
    const std::string name = "Fresh sqlite";
    // The driver manager now remembers for a while that there is no such source.
    ASSERT_FALSE(ConnectsByName(name));
    const DataSourceDefinition definition =
        Definition(name, "SQLite3", {{"Database", odbc.directory().file("fresh.db")}});
    ASSERT_TRUE(db::WriteDataSource(definition, DataSourceScope::User));
    // Tests the premise, not our code: the source is in the file by now, yet connecting by name
    // still fails. Without this the success below would prove little.
    EXPECT_FALSE(ConnectsByName(name)) << "the driver manager's cache has gone; the reason "
                                          "for connecting by driver may be gone too";

    Result<DataSourceDefinition> read = db::ReadDataSource(name, DataSourceScope::User);
    ASSERT_TRUE(read);
    // In a connection string a semicolon ends a value and a closing brace ends a quoted one, so
    // this password breaks the string unless it is escaped.
    Status tested = db::TestDataSource(*read, "someone", "pass;word}");
    EXPECT_TRUE(tested) << tested.error().message;
}

TEST_F(DataSourceConfigTest, ConnectReachesASourceAddedAfterItsNameWasRefused) {
    if (!SqliteDriverInstalled()) {
        GTEST_SKIP() << "no SQLite3 ODBC driver";
    }
    // Has to exist before the first Connect, since the error box of the refused attempt is
    // collected here.
    ScriptedPlatform platform;
    const db::ConnectionValues later{"Added later", "", ""};
    ASSERT_FALSE(db::Connect(later, false));
    ASSERT_EQ(platform.boxes.size(), 1u);

    ASSERT_TRUE(db::WriteDataSource(
        Definition("Added later", "SQLite3", {{"Database", odbc.directory().file("later.db")}}),
        DataSourceScope::User));
    // The failure text may use back(), because the assertion above made sure of one box.
    EXPECT_TRUE(db::Connect(later, false)) << platform.boxes.back().text;
    // Still the one box from the refused attempt: the second one succeeded silently.
    EXPECT_EQ(platform.boxes.size(), 1u);
    // The connection belongs to the process, not to the fixture, and would otherwise stay open for
    // later tests.
    db::Disconnect();
}

TEST_F(DataSourceConfigTest, FailedTestGivesTheDriverManagersMessageWithoutThePassword) {
    const std::string password = "Secret-42";
    // The driver manager names the library it cannot load, and the password is part of it.
    const DataSourceDefinition definition =
        Definition("Broken", "/nonexistent/" + password + "/libzaq.so", {{"Database", "x"}});
    Status tested = db::TestDataSource(definition, "someone", password);
    ASSERT_FALSE(tested);
    const std::string& message = tested.error().message;
    EXPECT_NE(message.find("Не удалось подключиться к источнику данных \"Broken\":\n"),
              std::string::npos)
        << message;
    // The path comes back with the password masked and the rest intact, so the message still says
    // which library failed to load.
    EXPECT_NE(message.find("/nonexistent/***/libzaq.so"), std::string::npos) << message;
    EXPECT_EQ(message.find(password), std::string::npos) << message;
}

}  // namespace
}  // namespace zaq::test
