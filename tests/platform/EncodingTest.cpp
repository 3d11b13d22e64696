#include <gtest/gtest.h>

#include "platform/Encoding.h"

namespace zaq {
namespace {

TEST(Encoding, CyrillicRoundTripsBetweenCp1251AndUtf8) {
    const std::string cp1251 = "\xCD\xE0\xF1\xF2\xF0\xEE\xE9\xEA\xE8 \xB8\xA8";  // "Настройки ёЁ"
    const std::string utf8 = "Настройки ёЁ";
    EXPECT_EQ(Cp1251ToUtf8(cp1251), utf8);
    EXPECT_EQ(Utf8ToCp1251(utf8), cp1251);
}

TEST(Encoding, CharactersWithoutACounterpartBecomeQuestionMarks) {
    struct Case {
        const char* name;
        std::string input;
        std::string expected;
        bool toCp1251;
    };
    const Case cases[] = {
        {"chinese",
         "a\xE4\xB8\xAD"
         "b",
         "a?b", true},
        {"emoji", "\xF0\x9F\x98\x80!", "?!", true},
        {"broken utf8 lead", "x\xC3", "x?", true},
        {"stray continuation", "\x80y", "?y", true},
        {"undefined cp1251 byte", "a\x98z", "a?z", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.toCp1251 ? Utf8ToCp1251(c.input) : Cp1251ToUtf8(c.input), c.expected);
    }
}

TEST(Encoding, LongTextConvertsWhole) {
    std::string cp1251(100000, '\xE0');
    std::string utf8 = Cp1251ToUtf8(cp1251);
    EXPECT_EQ(utf8.size(), 200000u);
    EXPECT_EQ(Utf8ToCp1251(utf8), cp1251);
}

}  // namespace
}  // namespace zaq
