/*
 * Pins down how the bytes of a driver's message become UTF-8: valid UTF-8 is kept, other bytes are
 * read as cp1251, and a character cut short by a full buffer is dropped. Each converted text also
 * goes through the validity check, which the second test holds to the edges of the encoding.
 */
#include <gtest/gtest.h>

#include "db/DriverText.h"

namespace zaq::db {
namespace {

TEST(DriverText, BecomesValidUtf8WhateverTheDriverSpoke) {
    struct Case {
        const char* name;
        std::string input;
        std::size_t bufferSize;
        std::string expected;
    };
    // 62 letters and a lead byte make 63 bytes, all that a 64-byte buffer holds beside its
    // terminator, so the last byte counts as cut off. The same byte ending a 7-byte text in a
    // 1024-byte buffer is a cp1251 letter.
    const std::string cut63 = std::string(62, 'x') + "\xD0";
    const Case cases[] = {
        {"ASCII", "[unixODBC]Connection refused", 1024, "[unixODBC]Connection refused"},
        {"UTF-8 from a Unicode driver", "Ошибка: нет доступа", 1024, "Ошибка: нет доступа"},
        {"cp1251 from an ANSI driver", "\xCE\xF8\xE8\xE1\xEA\xE0", 1024, "Ошибка"},
        {"cp1251 that ends like a UTF-8 lead", "Error \xD0", 1024, "Error Р"},
        {"UTF-8 cut by a full buffer", cut63, 64, std::string(62, 'x')},
        {"cut four-byte character", std::string(60, 'y') + "\xF0\x9F\x98", 64,
         std::string(60, 'y')},
        {"overlong form is not UTF-8", "\xC0\xAF", 1024, "АЇ"},
        {"surrogate is not UTF-8", "\xED\xA0\x80", 1024, "н\xC2\xA0Ђ"},
        {"empty", "", 1024, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = DriverTextToUtf8(c.input, c.bufferSize);
        EXPECT_EQ(text, c.expected);
        EXPECT_TRUE(IsValidUtf8(text));
    }
}

TEST(DriverText, Utf8CheckFollowsTheStandardRanges) {
    EXPECT_TRUE(IsValidUtf8("ascii"));
    EXPECT_TRUE(IsValidUtf8("\xF4\x8F\xBF\xBF"));   // U+10FFFF
    EXPECT_FALSE(IsValidUtf8("\xF4\x90\x80\x80"));  // above it
    EXPECT_FALSE(IsValidUtf8("\xE0\x9F\xBF"));      // overlong
    // A continuation byte with no lead before it, then a lead with nothing after it.
    EXPECT_FALSE(IsValidUtf8("\x80"));
    EXPECT_FALSE(IsValidUtf8("\xD0"));
    EXPECT_TRUE(IsValidUtf8("Ёё€"));
}

}  // namespace
}  // namespace zaq::db
