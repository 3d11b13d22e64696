/*
 * Pins three ways of reading decimal text: a strict one that wants digits only and a value in
 * range, one that splits off a sign, and a lenient one that takes the leading digits and wraps.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "platform/Decimal.h"

namespace zaq {
namespace {

TEST(Decimal, DigitsMustBeTheWholeTextAndFitTheType) {
    struct Case {
        const char* text;
        std::optional<std::uint16_t> expected;
    };
    // 65535 is the largest 16-bit value, so 65536 gives no result rather than 0. Leading zeros are
    // accepted, signs and spaces are not.
    const Case cases[] = {
        {"0", 0},         {"7", 7},      {"007", 7},
        {"65535", 65535}, {"65536", {}}, {"99999999999", {}},
        {"", {}},         {"+5", {}},    {"-5", {}},
        {"-0", {}},       {" 5", {}},    {"5 ", {}},
        {"5x", {}},       {"0x10", {}},  {"\xD9", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseDigits<std::uint16_t>(c.text), c.expected) << '"' << c.text << '"';
    }
}

TEST(Decimal, SignComesOffOnceAndOnlyInFront) {
    struct Case {
        const char* text;
        bool negative;
        const char* rest;
    };
    const Case cases[] = {
        {"-5", true, "5"},   {"+5", false, "5"},   {"5", false, "5"},     {"", false, ""},
        {"--5", true, "-5"}, {"+-5", false, "-5"}, {" -5", false, " -5"}, {"5-", false, "5-"},
    };
    for (const Case& c : cases) {
        std::string_view text = c.text;
        // Changes text itself. The result is false for both +5 and 5, so it does not tell whether
        // a plus was removed.
        EXPECT_EQ(TakeSign(text), c.negative) << c.text;
        EXPECT_EQ(text, c.rest) << c.text;
    }
}

TEST(Decimal, LeadingValueReadsUpToTheFirstOtherCharacterAndWrapsAt32Bits) {
    struct Case {
        const char* text;
        std::uint32_t expected;
    };
    // Values are taken modulo 4294967296: 12884901895 is three times that plus 7, so 7 remains. A
    // minus negates in the same arithmetic, which turns -1 into 4294967295.
    const Case cases[] = {
        {"42", 42},
        {"+7", 7},
        {"-1", 4294967295u},
        {"-3", 4294967293u},
        {"12abc", 12},
        {"3 4", 3},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"+-5", 0},
        {" 5", 0},
        {"0x10", 0},
        {"007", 7},
        {"4294967295", 4294967295u},
        {"4294967296", 0},
        {"12884901895", 7},
        {"12345678901234567890", 3944680146u},
        {"-99999999999", 3079215105u},
        {"000000000000000000042", 42},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LeadingDecimalValue(c.text), c.expected) << '"' << c.text << '"';
    }
}

}  // namespace
}  // namespace zaq
