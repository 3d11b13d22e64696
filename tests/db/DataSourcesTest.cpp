/*
 * Checks the list of data sources that the driver manager reports, after it has been converted to
 * cp1251, split by kind and sorted. The DbTest fixture supplies the sandboxed ini files, so a test
 * adds system and user sources and compares the whole result of EnumerateDataSources. In the
 * expected pairs 1 is a system source and 0 a user source. Further tests cover the capacity limit,
 * an open process connection and the ini files of the running services.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "DbTest.h"
#include "db/DataSources.h"
#include "db/ProcessConnection.h"
#include "platform/Encoding.h"
#include "support/OdbcSession.h"
#include "support/TempDir.h"

namespace zaq::test {
namespace {

using Entries = std::vector<std::pair<std::string, int>>;

// The list up to its end marker, names in UTF-8.
Entries Enumerated() {
    DataSourceList list{};
    db::EnumerateDataSources(list);
    Entries entries;
    // A list with no empty name would end at the array bound.
    for (const auto& entry : list) {
        if (entry.name.empty()) {
            break;
        }
        entries.emplace_back(Cp1251ToUtf8(entry.name), entry.kind);
    }
    return entries;
}

// Adds sources by name alone. They share one SQLite path, which does not matter because the tests
// that use these helpers list the sources without connecting to them.
class DataSources : public DbTest {
protected:
    void AddSystem(const std::string& name) { ini->AddSystemSource(name, Sqlite()); }
    void AddUser(const std::string& name) { ini->AddUserSource(name, Sqlite()); }
    std::string Sqlite() { return DbServices::SqliteSource(ini->directory().file("x.sqlite")); }
};

TEST_F(DataSources, SystemRunComesFirstThenTheUserRunEachSortedOnItsOwn) {
    for (const char* name : {"b", "A", "a"}) {
        AddSystem(name);
    }
    AddUser("C");
    // "C" sorts before "a" byte by byte, so its place at the end shows that the two runs are not
    // merged.
    EXPECT_EQ(Enumerated(), (Entries{{"A", 1}, {"a", 1}, {"b", 1}, {"C", 0}}));
}

TEST_F(DataSources, EmptyAndOneSidedSetsOfSources) {
    EXPECT_EQ(Enumerated(), Entries{});
    for (const char* name : {"zeta", "Alpha", "mid"}) {
        AddUser(name);
    }
    // With no system sources the user run begins at the very first slot.
    EXPECT_EQ(Enumerated(), (Entries{{"Alpha", 0}, {"mid", 0}, {"zeta", 0}}));
}

TEST_F(DataSources, SourceDefinedTwiceIsListedOncePerKind) {
    AddSystem("Zaq_Both");
    AddSystem("zaq_sys");
    AddUser("zaq_user");
    AddUser("Zaq_Both");
    // The same name in both files gives two entries, told apart by kind alone.
    EXPECT_EQ(Enumerated(),
              (Entries{{"Zaq_Both", 1}, {"zaq_sys", 1}, {"Zaq_Both", 0}, {"zaq_user", 0}}));
}

TEST_F(DataSources, CyrillicNamesSortInTheCp1251Order) {
    // In UTF-8 byte order ё would come last; in cp1251 it comes before every other letter.
    for (const char* name : {"яблоко", "Альфа", "ёлка", "Ёж", "zaq"}) {
        AddSystem(name);
    }
    // The cp1251 bytes are Ё A8, ё B8, А C0 and я FF, hence this order after the ASCII name.
    EXPECT_EQ(Enumerated(),
              (Entries{{"zaq", 1}, {"Ёж", 1}, {"ёлка", 1}, {"Альфа", 1}, {"яблоко", 1}}));
}

TEST_F(DataSources, MoreThan255SourcesKeepTheFirst255AndTheEndMarker) {
    // 300 system sources, written in descending order: the driver manager gives them in
    // file order, so the first 255 it gives are s299 down to s045.
    std::string system;
    for (int i = 299; i >= 0; --i) {
        char name[8];
        std::snprintf(name, sizeof name, "s%03d", i);
        ini->AddSystemSource(name, "Driver=SQLite3\n");
    }
    // The 300 system sources have already filled the list, so this one finds no room.
    AddUser("user_source");
    DataSourceList list{};
    db::EnumerateDataSources(list);
    // The cut comes before the sort: s299 down to s045 are kept (299 - 254 = 45) and then put in
    // ascending order. Sorting first would have kept s000 to s254 instead.
    for (std::size_t i = 0; i < 255; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "s%03zu", 45 + i);
        ASSERT_EQ(list[i].name, name) << i;
        EXPECT_EQ(list[i].kind, kSystemDataSource);
    }
    EXPECT_TRUE(list[255].name.empty());
}

TEST_F(DataSources, TwoEnumerationsGiveTheSameList) {
    for (const char* name : {"q", "P", "p"}) {
        AddSystem(name);
        AddUser(name);
    }
    Entries first = Enumerated();
    // Three names in two files make six entries; a second pass that added to the first would give
    // more.
    EXPECT_EQ(first.size(), 6u);
    EXPECT_EQ(Enumerated(), first);
}

TEST_F(DataSources, EnumerationLeavesTheOpenConnectionUsable) {
    std::string file = AddSqliteSource("zq_open");
    // The password is also recorded as a secret, so TearDown checks that it was not printed.
    UseZaq("zq_open", "", "enum-pass-5");
    ASSERT_TRUE(ConnectCaptured(false, true));
    SQLHDBC before = db::ProcessConnectionHandle();
    Entries listed = Enumerated();
    EXPECT_EQ(listed, (Entries{{"zq_open", 0}}));
    EXPECT_EQ(db::ProcessConnectionHandle(), before);
    // An unchanged handle could still be a dead one, so a statement is run on it; nullopt means no
    // error.
    EXPECT_EQ(ExecOn(db::ProcessConnectionHandle(), "CREATE TABLE AFTER_ENUM (ID INTEGER)"),
              std::nullopt);
}

TEST_F(DataSources, ServicesSourcesAreListedWithTheirKinds) {
    // The services' own files, as scripts/services wrote them.
    std::ifstream system(services.systemIniDirectory + "/odbc.ini", std::ios::binary);
    std::ifstream user(services.userIniFile, std::ios::binary);
    std::ostringstream systemText, userText;
    systemText << system.rdbuf();
    userText << user.rdbuf();
    ini->SetSystemFile(systemText.str());
    ini->SetUserFile(userText.str());
    Entries listed = Enumerated();
    // The index of an entry, or the size of the list when it is absent, which the loop below takes
    // as a failure.
    auto at = [&](const std::pair<std::string, int>& entry) {
        return std::find(listed.begin(), listed.end(), entry) - listed.begin();
    };
    for (const auto& entry : Entries{{"zaq_pg", 1},
                                     {"zaq_mariadb", 1},
                                     {"zaq_sqlite", 1},
                                     {"Zaq_Both", 1},
                                     {"zaq_user_sqlite", 0},
                                     {"Zaq_Both", 0}}) {
        EXPECT_LT(at(entry), static_cast<long>(listed.size())) << entry.first;
    }
    // Relative positions are enough here: a system entry precedes a user one, and within the
    // system run 'Z' (5A) sorts before 'z' (7A).
    EXPECT_LT(at({"zaq_sqlite", 1}), at({"Zaq_Both", 0}));
    EXPECT_LT(at({"Zaq_Both", 1}), at({"zaq_mariadb", 1}));
}

TEST(DataSourcesAdministrator, GoesThroughThePlatform) {
    ScriptedPlatform platform;
    platform.administratorResult = true;
    EXPECT_TRUE(db::OpenOdbcAdministrator());
    platform.administratorResult = false;
    EXPECT_FALSE(db::OpenOdbcAdministrator());
    // Both answers are passed on and both calls arrive, so no earlier result is reused. A plain
    // TEST, it needs no database services.
    EXPECT_EQ(platform.administratorCalls, 2);
}

}  // namespace
}  // namespace zaq::test
