#include <gtest/gtest.h>

#include "dbcheck/Identifier.h"

namespace zaq::dbcheck {
namespace {

TEST(Identifier, PlainNamesStandAndOthersAreQuotedWithTheQuoteDoubledInside) {
    struct Case {
        const char* name;
        const char* quote;
        const char* expected;
    };
    const Case cases[] = {
        {"IX_OLD", "\"", "IX_OLD"},
        {"ix_old", "`", "ix_old"},
        {"A$B#C_9", "\"", "A$B#C_9"},
        {"_X", "\"", "_X"},
        {"9LIVES", "\"", "\"9LIVES\""},
        {"IX OLD", "\"", "\"IX OLD\""},
        {"{GUID}", "`", "`{GUID}`"},
        {"a\"b", "\"", "\"a\"\"b\""},
        {"x; drop table SITE", "\"", "\"x; drop table SITE\""},
        {"x`; drop table SITE; --", "`", "`x``; drop table SITE; --`"},
        {"IX-OLD", "", "\"IX-OLD\""},
        {"IX-OLD", " ", "\"IX-OLD\""},
        {"\xC8\xC4", "\"", "\"\xC8\xC4\""},
        {"", "\"", "\"\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QuoteIdentifier(c.name, c.quote), c.expected);
    }
}

}  // namespace
}  // namespace zaq::dbcheck
