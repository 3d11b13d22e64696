#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "dbcheck/Catalogue.h"

namespace zaq::dbcheck {
namespace {

TEST(Catalogue, DateColumnsTakeTheRunsDateWordAndFloatingColumnsItsFloatingWord) {
    struct Case {
        DatabaseType type;
        const char* date;
        const char* floating;
    };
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
        EXPECT_EQ(dates, 2);
        EXPECT_EQ(floats, 19);
    }
}

TEST(Catalogue, ColumnsOfTheSameNameInDifferentTablesAreSeparateEntries) {
    ASSERT_EQ(ColumnCatalogue().size(), 37u);
    std::set<std::pair<std::string_view, std::string_view>> seen;
    for (const ColumnEntry& e : ColumnCatalogue()) {
        EXPECT_TRUE(seen.emplace(e.table, e.column).second) << e.table << "." << e.column;
    }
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
        ASSERT_NE(known, KnownIndexCatalogue().end()) << e.table;
        EXPECT_NE(std::find(known->names.begin(), known->names.end(), e.index), known->names.end())
            << e.index;
        EXPECT_FALSE(e.columns.empty());
    }
}

}  // namespace
}  // namespace zaq::dbcheck
