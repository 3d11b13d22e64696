/*
 * Checks the conversions between cp1251 and UTF-8 against expectations built without them. Two
 * helpers supply the reference: one maps a cp1251 byte to its code point, the other encodes that
 * code point as UTF-8, and the first test compares both directions with their output. The later
 * tests use literal strings for input that cp1251 cannot hold: Utf8ToCp1251 puts a question mark
 * there, while Utf8ToCp1251Exact returns nullopt for the whole text.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/Encoding.h"

namespace zaq {
namespace {

// The upper half of cp1251 below the Cyrillic alphabet, transcribed from the code page's
// table; 0x98, undefined there, is U+0098 as Windows converts it.
constexpr char32_t kUpperHalf[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 0x88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 0x98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // 0xA0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // 0xA8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // 0xB0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // 0xB8
};

// The character of a cp1251 byte: ASCII below 0x80, the table above, and from 0xC0 on the
// alphabet А to я in order (U+0410 to U+044F).
char32_t Cp1251Character(unsigned byte) {
    if (byte < 0x80) {
        return byte;
    }
    if (byte < 0xC0) {
        // The index stays within 0 to 63: byte 0xB9 gives 57, which holds U+2116.
        return kUpperHalf[byte - 0x80];
    }
    return 0x0410 + (byte - 0xC0);
}

// Writes at most three bytes, so c must be below 0x10000; the largest value in the table is
// U+2122. For U+20AC the last branch gives E2 82 AC.
std::string Utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

TEST(Encoding, EveryCp1251ByteHasItsCharacterAndComesBack) {
    // Spot checks of the transcription itself.
    ASSERT_EQ(Cp1251Character(0xC0), U'\u0410');
    ASSERT_EQ(Cp1251Character(0x88), U'\u20AC');
    ASSERT_EQ(Cp1251Character(0xB9), U'\u2116');
    ASSERT_EQ(Cp1251Character(0xFF), U'\u044F');

    std::string allBytes;
    std::string allCharacters;
    // The counter is wider than a byte, since an unsigned char would wrap to 0 and never reach
    // 256.
    for (unsigned byte = 0; byte < 256; ++byte) {
        SCOPED_TRACE(byte);
        // The count constructor keeps byte 0 as a string of length one.
        const std::string cp1251(1, static_cast<char>(byte));
        const std::string utf8 = Utf8(Cp1251Character(byte));
        EXPECT_EQ(Cp1251ToUtf8(cp1251), utf8);
        EXPECT_EQ(Utf8ToCp1251(utf8), cp1251);
        EXPECT_EQ(Utf8ToCp1251Exact(utf8), cp1251);
        allBytes += cp1251;
        allCharacters += utf8;
    }
    // The same in one text, 0x98 among its neighbours.
    EXPECT_EQ(Cp1251ToUtf8(allBytes), allCharacters);
    EXPECT_EQ(Utf8ToCp1251(allCharacters), allBytes);
    EXPECT_EQ(Utf8ToCp1251Exact(allCharacters), allBytes);
    // The letter 0xC8 becomes D0 98, whose second byte equals the lone cp1251 byte 0x98. Only
    // decoding by whole sequences tells the two apart.
    EXPECT_EQ(Cp1251ToUtf8("\x98\x98/\xC8\x98"), "\xC2\x98\xC2\x98/\xD0\x98\xC2\x98");
}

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
    };
    // One question mark stands for a whole character, even the four-byte emoji. A broken lead
    // takes only itself: after E0 the bytes C2 98 still decode to 0x98.
    const Case cases[] = {
        {"chinese",
         "a\xE4\xB8\xAD"
         "b",
         "a?b"},
        {"emoji", "\xF0\x9F\x98\x80!", "?!"},
        {"broken utf8 lead", "x\xC3", "x?"},
        {"stray continuation", "\x80y", "?y"},
        {"broken lead before U+0098", "\xE0\xC2\x98", "?\x98"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8ToCp1251(c.input), c.expected);
    }
}

TEST(Encoding, ExactConversionRefusesWhatCp1251CannotHold) {
    struct Case {
        const char* name;
        std::string utf8;
        std::optional<std::string> expected;
    };
    // An empty text succeeds with an empty string, which differs from nullopt. Decoded carelessly,
    // C0 AF would yield a slash, ED A0 80 U+D800 and F4 90 80 80 U+110000. The digit 5 is written
    // \x35 because a plain 5 would extend the escape before it.
    const Case cases[] = {
        {"empty", "", std::string()},
        {"ascii and cyrillic", "/srv/Данные №5", "/srv/\xC4\xE0\xED\xED\xFB\xE5 \xB9\x35"},
        {"question mark of its own", "a?b", "a?b"},
        {"latin u with diaeresis", "/mnt/\xC3\xBC", std::nullopt},
        {"han character", "\xE6\xBC\xA2", std::nullopt},
        {"emoji", "ok \xF0\x9F\x98\x80", std::nullopt},
        {"C1 control other than U+0098", "\xC2\x81", std::nullopt},
        {"combining diaeresis", "u\xCC\x88", std::nullopt},
        {"truncated sequence", "x\xD0", std::nullopt},
        {"stray continuation", "\x98", std::nullopt},
        {"overlong slash", "\xC0\xAF", std::nullopt},
        {"surrogate", "\xED\xA0\x80", std::nullopt},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", std::nullopt},
        {"byte FF", "a\xFF", std::nullopt},
        {"bad after a good U+0098", "\xC2\x98\xC3\xBC", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8ToCp1251Exact(c.utf8), c.expected);
    }
}

TEST(Encoding, LongTextConvertsWhole) {
    std::string cp1251(100000, '\xE0');
    cp1251[50000] = '\x98';
    std::string utf8 = Cp1251ToUtf8(cp1251);
    // Both 0xE0 (U+0430) and 0x98 (U+0098) take two bytes in UTF-8, so 100000 bytes become 200000.
    EXPECT_EQ(utf8.size(), 200000u);
    EXPECT_EQ(Utf8ToCp1251(utf8), cp1251);
    EXPECT_EQ(Utf8ToCp1251Exact(utf8), cp1251);
}

}  // namespace
}  // namespace zaq
