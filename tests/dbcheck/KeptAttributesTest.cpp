#include <gtest/gtest.h>

#include "dbcheck/KeptAttributes.h"

namespace zaq::dbcheck {
namespace {

// What MySQL's MODIFY must repeat, from information_schema's answers as each server gives
// them: MariaDB quotes a literal default, MySQL does not.
TEST(KeptAttributes, ModifyRepeatsWhatTheCatalogueSaysOfTheColumn) {
    struct Case {
        const char* name;
        ColumnAttributes attributes;
        bool mariaDb;
        const char* wanted;
        const char* kept;
    };
    const Case cases[] = {
        {"nullable, no default", {false, "NULL", "", "", {}, {}, ""}, true, "INT", ""},
        {"no default at all", {false, std::nullopt, "", "", {}, {}, ""}, false, "INT", ""},
        {"MySQL string default NULL",
         {false, "NULL", "", "", {}, {}, ""},
         false,
         "VARCHAR(8)",
         " DEFAULT 'NULL'"},
        {"auto increment",
         {true, std::nullopt, "auto_increment", "origin id", {}, {}, ""},
         true,
         "INT",
         " NOT NULL AUTO_INCREMENT COMMENT 'origin id'"},
        {"MariaDB literal default",
         {true, "'none'", "", "it's \\ free", "utf8mb4", "utf8mb4_general_ci", "STRICT_ALL_TABLES"},
         true,
         "VARCHAR(255)",
         " CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci NOT NULL DEFAULT 'none' "
         "COMMENT 'it''s \\\\ free'"},
        {"MySQL literal default, no backslash escapes",
         {true, "it's", "", "a\\b", "latin1", "latin1_swedish_ci", "NO_BACKSLASH_ESCAPES"},
         false,
         "VARCHAR(8)",
         " CHARACTER SET latin1 COLLATE latin1_swedish_ci NOT NULL DEFAULT 'it''s' "
         "COMMENT 'a\\b'"},
        {"text to number drops the character set",
         {false, "5", "", "", "utf8mb4", "utf8mb4_general_ci", ""},
         true,
         "INT",
         " DEFAULT 5"},
        {"expression default and on update",
         {false, "current_timestamp(6)", "on update current_timestamp(6)", "", {}, {}, ""},
         true,
         "DATETIME",
         " DEFAULT current_timestamp(6) ON UPDATE current_timestamp(6)"},
        {"MySQL generated default",
         {false,
          "CURRENT_TIMESTAMP",
          "DEFAULT_GENERATED on update CURRENT_TIMESTAMP",
          "",
          {},
          {},
          ""},
         false,
         "DATETIME",
         " DEFAULT (CURRENT_TIMESTAMP) ON UPDATE CURRENT_TIMESTAMP"},
        {"invisible",
         {false, std::nullopt, "INVISIBLE", "", {}, {}, ""},
         true,
         "INT",
         " INVISIBLE"},
        {"odd character set name is not repeated",
         {false, std::nullopt, "", "", "utf8; drop", {}, ""},
         true,
         "VARCHAR(8)",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KeptAttributes(c.attributes, c.mariaDb, c.wanted), c.kept);
    }
}

}  // namespace
}  // namespace zaq::dbcheck
