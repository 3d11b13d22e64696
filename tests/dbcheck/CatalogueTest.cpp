/*
 * Checks the tables of columns and indexes that the database check works from. Some tests look at
 * rules within them: the type words for each kind of database, no column entered twice, and each
 * required index known to its table. The others compare them entry by entry with the fixture file,
 * where the order of the entries counts as well.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "CatalogueFixture.h"
#include "dbcheck/Catalogue.h"

namespace zaq::dbcheck {
namespace {

TEST(Catalogue, DateColumnsTakeTheRunsDateWordAndFloatingColumnsItsFloatingWord) {
    struct Case {
        DatabaseType type;
        const char* date;
        const char* floating;
    };
    // The date word and the floating word vary separately: Postgres has DATE with FLOAT, MsSql
    // DATETIME with FLOAT, and MySql DATETIME with DOUBLE. Undefined gets the same words as MySql.
    const Case cases[] = {
        {DatabaseType::Oracle, "DATE", "FLOAT"},
        {DatabaseType::Postgres, "DATE", "FLOAT"},
        {DatabaseType::MsSql, "DATETIME", "FLOAT"},
        {DatabaseType::Access, "DATETIME", "DOUBLE"},
        {DatabaseType::MySql, "DATETIME", "DOUBLE"},
        {DatabaseType::Undefined, "DATETIME", "DOUBLE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        TypeWords words = TypeWordsFor(c.type);
        int dates = 0;
        int floats = 0;
        for (const ColumnEntry& e : ColumnCatalogue()) {
            std::string_view wanted = WantedType(e, words);
            if (e.column == "ONDATE" || e.column == "OFFDATE") {
                EXPECT_EQ(wanted, c.date);
                ++dates;
            }
            if (e.kind == TypeKind::Floating) {
                EXPECT_EQ(wanted, c.floating);
                ++floats;
            }
        }
        // The counts show that the loop met the entries it is meant to test. If a column were
        // renamed or given another kind, the comparisons above would be skipped without a failure.
        EXPECT_EQ(dates, 2);
        EXPECT_EQ(floats, 19);
    }
}

TEST(Catalogue, ColumnsOfTheSameNameInDifferentTablesAreSeparateEntries) {
    ASSERT_EQ(ColumnCatalogue().size(), 37u);
    std::set<std::pair<std::string_view, std::string_view>> seen;
    for (const ColumnEntry& e : ColumnCatalogue()) {
        // emplace gives false in second when the pair is there already, so a table and column
        // entered twice fail here.
        EXPECT_TRUE(seen.emplace(e.table, e.column).second) << e.table << "." << e.column;
    }
    // These names occur in two tables each, so a lookup by column name alone would not tell the
    // entries apart.
    for (const char* column : {"MB", "MS"}) {
        EXPECT_TRUE(seen.count({"ORIGIN", column}));
        EXPECT_TRUE(seen.count({"ARRIVAL", column}));
    }
    EXPECT_TRUE(seen.count({"FILELIST", "LCODE"}));
    EXPECT_TRUE(seen.count({"SITECHAN", "LCODE"}));
}

TEST(Catalogue, EveryIndexThatMustExistIsKnownToItsTable) {
    ASSERT_EQ(IndexCatalogue().size(), 13u);
    ASSERT_EQ(KnownIndexCatalogue().size(), 7u);
    for (const IndexEntry& e : IndexCatalogue()) {
        auto known = std::find_if(KnownIndexCatalogue().begin(), KnownIndexCatalogue().end(),
                                  [&](const KnownIndexes& k) { return k.table == e.table; });
        // An ASSERT, because known is dereferenced next and must not be the end iterator.
        ASSERT_NE(known, KnownIndexCatalogue().end()) << e.table;
        EXPECT_NE(std::find(known->names.begin(), known->names.end(), e.index), known->names.end())
            << e.index;
        EXPECT_FALSE(e.columns.empty());
    }
}

// The fixture was typed in by hand from ZAQ's documented layout: a changed type, column or index in
// the code shows here.
TEST(Catalogue, ColumnCatalogueIsTheSpecifiedOneOnEveryDatabaseType) {
    const auto& expected = test::ExpectedCatalogue().columns;
    // Must stop the test on a difference, since the loop uses one index for both lists. An entry
    // put in the middle of one list alone would show as a mismatch from there on.
    ASSERT_EQ(ColumnCatalogue().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const ColumnEntry& e = ColumnCatalogue()[i];
        SCOPED_TRACE(expected[i].table + "." + expected[i].column);
        EXPECT_EQ(e.table, expected[i].table);
        EXPECT_EQ(e.column, expected[i].column);
        for (DatabaseType type : kAllDatabaseTypes) {
            // The wanted type is worked out afresh for each database type, so an entry with a date
            // or floating kind is compared with the word of that type. LogWord names the type in a
            // failure.
            EXPECT_EQ(WantedType(e, TypeWordsFor(type)), expected[i].TypeOn(type)) << LogWord(type);
        }
    }
}

TEST(Catalogue, IndexCataloguesAreTheSpecifiedOnes) {
    const auto& known = test::ExpectedCatalogue().known;
    ASSERT_EQ(KnownIndexCatalogue().size(), known.size());
    for (std::size_t i = 0; i < known.size(); ++i) {
        const KnownIndexes& k = KnownIndexCatalogue()[i];
        EXPECT_EQ(k.table, known[i].table);
        // Both sides are vectors of strings, so one comparison covers the number of names, their
        // spelling and their order.
        EXPECT_EQ(std::vector<std::string>(k.names.begin(), k.names.end()), known[i].names)
            << known[i].table;
    }
    const auto& indexes = test::ExpectedCatalogue().indexes;
    ASSERT_EQ(IndexCatalogue().size(), indexes.size());
    for (std::size_t i = 0; i < indexes.size(); ++i) {
        const IndexEntry& e = IndexCatalogue()[i];
        EXPECT_EQ(e.table, indexes[i].table);
        EXPECT_EQ(e.index, indexes[i].index);
        // The order of the columns is compared too, as an index on the same columns in another
        // order is a different index.
        EXPECT_EQ(std::vector<std::string>(e.columns.begin(), e.columns.end()), indexes[i].columns)
            << indexes[i].index;
    }
}

}  // namespace
}  // namespace zaq::dbcheck
