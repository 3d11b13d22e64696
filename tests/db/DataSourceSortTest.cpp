/*
 * Checks the in-place sort of one run in a fixed-size data source list, and the name comparison
 * behind it. A run starts at a given index and ends at the first empty name or at the end of the
 * array. Tests build a list from name and kind pairs, sort from one index, and turn the result
 * back into pairs, so that kinds, neighbouring runs and the end marker are compared along with the
 * names.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "db/DataSourceSort.h"

namespace zaq::db {
namespace {

using Entries = std::vector<std::pair<std::string, int>>;

DataSourceList ListOf(const Entries& entries) {
    // Value-initialised, so the slots after the given entries have empty names and the list ends
    // itself.
    DataSourceList list{};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        list[i] = {entries[i].first, entries[i].second};
    }
    return list;
}

// Copies a fixed count instead of stopping at an empty name, which lets a test look at the marker
// and at what lies beyond it.
Entries EntriesOf(const DataSourceList& list, std::size_t count) {
    Entries entries;
    for (std::size_t i = 0; i < count; ++i) {
        entries.emplace_back(list[i].name, list[i].kind);
    }
    return entries;
}

TEST(DataSourceSort, RunsSortByUnsignedBytes) {
    struct Case {
        const char* name;
        std::vector<std::string> input;
        std::vector<std::string> sorted;
    };
    // The high bytes tell signed from unsigned comparison: as a signed char \xFF is -1 and would
    // sort before "z".
    const Case cases[] = {
        {"upper case before lower case", {"b", "A", "a"}, {"A", "a", "b"}},
        {"Zeta before alpha", {"alpha", "Zeta"}, {"Zeta", "alpha"}},
        {"digits and punctuation before letters", {"a", "_x", "9", "-"}, {"-", "9", "_x", "a"}},
        {"a prefix before the longer name", {"zaq_pg", "zaq", "zaq_"}, {"zaq", "zaq_", "zaq_pg"}},
        // cp1251: Ё A8, ё B8, А C0, я FF; all after ASCII, ё before А unlike in UTF-8
        {"cp1251 Cyrillic after ASCII in code page order",
         {"\xFF", "\xC0", "~", "\xB8", "\xA8", "z"},
         {"z", "~", "\xA8", "\xB8", "\xC0", "\xFF"}},
        {"equal names stay", {"b", "a", "b", "a"}, {"a", "a", "b", "b"}},
        {"one entry", {"only"}, {"only"}},
        {"already sorted", {"A", "B", "C"}, {"A", "B", "C"}},
        {"reversed", {"e", "d", "c", "b", "a"}, {"a", "b", "c", "d", "e"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Entries input;
        for (const auto& n : c.input) {
            input.emplace_back(n, kSystemDataSource);
        }
        DataSourceList list = ListOf(input);
        SortDataSourceRun(list, 0);
        Entries expected;
        for (const auto& n : c.sorted) {
            expected.emplace_back(n, kSystemDataSource);
        }
        EXPECT_EQ(EntriesOf(list, c.sorted.size()), expected);
        // The slot just after the run must still be the marker; a sort reaching one too far would
        // move the empty name to the front.
        EXPECT_TRUE(list[c.sorted.size()].name.empty());
    }
}

TEST(DataSourceSort, UserRunIsSortedOnItsOwnAndKeepsItsKinds) {
    DataSourceList list = ListOf({{"A", 1}, {"a", 1}, {"b", 1}, {"d", 0}, {"C", 0}, {"A", 0}});
    // Index 3 is the first user entry, "d". The three system entries before it are left alone.
    SortDataSourceRun(list, 3);
    // C sorts before a but stays in the user run.
    EXPECT_EQ(EntriesOf(list, 7),
              (Entries{{"A", 1}, {"a", 1}, {"b", 1}, {"A", 0}, {"C", 0}, {"d", 0}, {"", 0}}));
}

TEST(DataSourceSort, RunEndsAtTheFirstEmptyName) {
    // "a" lies behind the gap and would come first if the sort ran past it.
    DataSourceList list = ListOf({{"c", 1}, {"b", 1}, {"", 0}, {"a", 0}});
    SortDataSourceRun(list, 0);
    EXPECT_EQ(EntriesOf(list, 4), (Entries{{"b", 1}, {"c", 1}, {"", 0}, {"a", 0}}));

    DataSourceList empty{};
    SortDataSourceRun(empty, 0);
    EXPECT_TRUE(empty[0].name.empty());
}

TEST(DataSourceSort, FullListOf255SortsAndKeepsTheEndMarker) {
    DataSourceList list{};
    for (std::size_t i = 0; i < 255; ++i) {
        // Names run from dsn900 down to dsn646 (900 - 254). All have three digits, so byte order
        // equals numeric order and the sorted list starts at dsn646.
        list[i] = {"dsn" + std::to_string(900 - i), kUserDataSource};
    }
    SortDataSourceRun(list, 0);
    for (std::size_t i = 0; i < 255; ++i) {
        EXPECT_EQ(list[i].name, "dsn" + std::to_string(646 + i));
    }
    EXPECT_TRUE(list[255].name.empty());
}

TEST(DataSourceSort, LastRunReachingTheEndOfTheArrayStopsThere) {
    DataSourceList list{};
    for (std::size_t i = 0; i < list.size(); ++i) {
        // No slot is empty, so only the array bound can end the run. Letters descend: 250 % 26 is
        // 16, which gives 'j' at slot 250 and 'i' at 251, so the sort has work to do.
        list[i] = {std::string(1, static_cast<char>('z' - i % 26)), kSystemDataSource};
    }
    SortDataSourceRun(list, 250);
    // Starts at 251 because the pair 249 and 250 straddles the start of the run and need not be in
    // order.
    for (std::size_t i = 251; i < list.size(); ++i) {
        EXPECT_FALSE(DataSourceNameLess(list[i].name, list[i - 1].name));
    }
}

TEST(DataSourceSort, NameComparisonIsByteWiseAndUnsigned) {
    EXPECT_TRUE(DataSourceNameLess("Z", "a"));
    EXPECT_TRUE(DataSourceNameLess("z", "\x80"));
    EXPECT_TRUE(DataSourceNameLess("ab", "abc"));
    EXPECT_FALSE(DataSourceNameLess("abc", "ab"));
    // A name is not less than itself; standard sort algorithms need such a strict order.
    EXPECT_FALSE(DataSourceNameLess("same", "same"));
    EXPECT_TRUE(DataSourceNameLess("", "a"));
}

}  // namespace
}  // namespace zaq::db
