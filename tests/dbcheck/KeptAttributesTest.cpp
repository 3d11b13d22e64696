#include <gtest/gtest.h>

#include "dbcheck/KeptAttributes.h"

namespace zaq::dbcheck {
namespace {

// SHOW CREATE TABLE of MariaDB 10.11 for a table made with
//   a varchar(10) compressed default 'x', b double check (b < 100),
//   c int as (b*2) virtual, d varchar(20) default 'C:\\data\\n' (so C:\data\n),
//   e enum('1','300','1.5'), f bigint(20) unsigned not null default 5 comment 'it''s',
//   g varchar(8) character set latin1 collate latin1_bin invisible,
//   h varchar(20) default 'a''b\nc\0d' (a quote, a newline, a NUL)
// as the server printed it, under every sql_mode alike.
constexpr char kCreateTable[] = R"(CREATE TABLE `gx` (
  `a` varchar(10) /*M!100301 COMPRESSED*/ DEFAULT 'x',
  `b` double DEFAULT NULL CHECK (`b` < 100),
  `c` int(11) GENERATED ALWAYS AS (`b` * 2) VIRTUAL,
  `d` varchar(20) DEFAULT 'C:\\data\\n',
  `e` enum('1','300','1.5') DEFAULT NULL,
  `f` bigint(20) unsigned NOT NULL DEFAULT 5 COMMENT 'it''s',
  `g` varchar(8) CHARACTER SET latin1 COLLATE latin1_bin INVISIBLE DEFAULT NULL,
  `h` varchar(20) DEFAULT 'a''b\nc\0d',
  PRIMARY KEY (`f`),
  CONSTRAINT `positive` CHECK (`f` > 0)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci)";

TEST(KeptAttributes, ModifyRepeatsTheServersOwnDefinitionWithOnlyTheTypeReplaced) {
    struct Case {
        const char* column;
        const char* wanted;
        bool noBackslashEscapes;
        const char* kept;
        const char* withheld;
    };
    const Case cases[] = {
        {"a", "VARCHAR(12)", false, " /*M!100301 COMPRESSED*/ DEFAULT 'x'", ""},
        {"B", "INT", false, " DEFAULT NULL CHECK (`b` < 100)", ""},
        {"d", "VARCHAR(30)", false, " DEFAULT 'C:\\\\data\\\\n'", ""},
        {"d", "VARCHAR(30)", true, " DEFAULT 'C:\\data\\n'", ""},
        {"f", "INT", false, " NOT NULL DEFAULT 5 COMMENT 'it''s'", ""},
        {"g", "INT", false, " INVISIBLE DEFAULT NULL", ""},
        {"g", "VARCHAR(9)", false,
         " CHARACTER SET latin1 COLLATE latin1_bin INVISIBLE DEFAULT NULL", ""},
        {"h", "VARCHAR(30)", false, " DEFAULT 'a''b\\nc\\0d'", ""},
        {"c", "DOUBLE", false, "", "it is a generated column"},
        {"e", "INT", false, "", "values of an ENUM or SET column can't be checked"},
        {"h", "VARCHAR(30)", true, "",
         "its definition can't be written under NO_BACKSLASH_ESCAPES"},
        {"positive", "INT", false, "", "its definition couldn't be found"},
        {"z", "INT", false, "", "its definition couldn't be found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.wanted);
        KeptDefinition kept =
            KeepDefinition(kCreateTable, c.column, c.wanted, c.noBackslashEscapes);
        EXPECT_EQ(kept.attributes, c.kept);
        EXPECT_EQ(kept.withheld, c.withheld);
    }
}

TEST(KeptAttributes, DefaultIsTakenWhenItIsALiteral) {
    struct Case {
        const char* column;
        bool noBackslashEscapes;
        const char* literal;
    };
    const Case cases[] = {
        {"a", false, "'x'"},          {"b", false, ""},  {"d", false, "'C:\\\\data\\\\n'"},
        {"d", true, "'C:\\data\\n'"}, {"f", false, "5"}, {"g", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(
            KeepDefinition(kCreateTable, c.column, "INT", c.noBackslashEscapes).defaultLiteral,
            c.literal);
    }
    // As MariaDB 10.11 wrote these.
    constexpr char kDefaults[] = R"(CREATE TABLE `t` (
  `y` double DEFAULT -0.5,
  `k` double(10,2) DEFAULT 1.50 COMMENT 'x',
  `e` double DEFAULT 1e20,
  `b` timestamp NOT NULL DEFAULT current_timestamp() ON UPDATE current_timestamp(),
  `h` varchar(10) DEFAULT concat('a','b'),
  `x` int(11) DEFAULT (1 + 2)
))";
    const Case written[] = {
        {"y", false, "-0.5"}, {"k", false, "1.50"}, {"e", false, "1e20"},
        {"b", false, ""},     {"h", false, ""},     {"x", false, ""},
    };
    for (const Case& c : written) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(KeepDefinition(kDefaults, c.column, "INT", c.noBackslashEscapes).defaultLiteral,
                  c.literal);
    }
}

TEST(KeptAttributes, NewlineInADefaultUnderNoBackslashEscapesIsWrittenAsItself) {
    KeptDefinition kept = KeepDefinition("CREATE TABLE `t` (\n  `v` varchar(9) DEFAULT 'x\\ny'\n)",
                                         "v", "VARCHAR(12)", true);
    EXPECT_EQ(kept.attributes, " DEFAULT 'x\ny'");
    EXPECT_EQ(kept.withheld, "");
}

TEST(KeptAttributes, UnclosedDefinitionIsNotActedOn) {
    KeptDefinition kept =
        KeepDefinition("CREATE TABLE `t` (\n  `v` varchar(9) DEFAULT 'x", "v", "INT", false);
    EXPECT_NE(kept.withheld, "");
    // Every cut of a real definition is read without harm, and one cut before its closing
    // parenthesis is never acted on.
    const std::string whole = kCreateTable;
    for (std::size_t length = 0; length < whole.size(); ++length) {
        for (bool noBackslashEscapes : {false, true}) {
            KeptDefinition cut =
                KeepDefinition(whole.substr(0, length), "h", "VARCHAR(30)", noBackslashEscapes);
            if (length < whole.find("\n) ENGINE")) {
                EXPECT_NE(cut.withheld, "") << length;
            }
        }
    }
}

}  // namespace
}  // namespace zaq::dbcheck
