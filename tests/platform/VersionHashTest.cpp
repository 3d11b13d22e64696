/*
 * Checks that the hash of a text depends on its bytes, their order and its length, but not on how
 * the bytes are split between Add calls. The one-shot VersionHashOf gives the reference value for
 * the pieces. The other tests collect the hashes of distinct texts in a set, where a collision
 * shows as a set smaller than the number of texts.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/VersionHash.h"

namespace zaq {
namespace {

// Appends whole numbered lines until the size is reached, then cuts the last one: Text(5) is
// "KEY0=", and Text(0) is empty.
std::string Text(std::size_t size) {
    std::string text;
    for (std::size_t i = 0; text.size() < size; ++i) {
        text += "KEY" + std::to_string(i) + "=value " + std::to_string(i * 7) + "\r\n";
    }
    text.resize(size);
    return text;
}

TEST(VersionHash, TheSameBytesInAnyPiecesGiveTheSameValue) {
    const std::string text = Text(150);
    const std::uint64_t whole = VersionHashOf(text);
    for (std::size_t first = 0; first <= text.size(); ++first) {
        // Empty pieces are covered as well: first = 0 and second = 0 put all the text in the third
        // Add.
        for (std::size_t second = first; second <= text.size(); second += 7) {
            VersionHash hash;
            hash.Add(std::string_view(text).substr(0, first));
            hash.Add(std::string_view(text).substr(first, second - first));
            hash.Add(std::string_view(text).substr(second));
            ASSERT_EQ(hash.value(), whole) << first << " " << second;
        }
    }
}

TEST(VersionHash, AnotherByteAnywhereOrAnotherLengthGivesAnotherValue) {
    // The sizes 31, 32 and 33 lie around one 32-byte stripe.
    for (const std::size_t size : {std::size_t{0}, std::size_t{5}, std::size_t{31}, std::size_t{32},
                                   std::size_t{33}, std::size_t{200}}) {
        const std::string text = Text(size);
        std::set<std::uint64_t> seen{VersionHashOf(text)};
        std::size_t versions = 1;
        for (std::size_t at = 0; at < size; ++at) {
            for (const char c : {'\0', ' ', 'x', '\xff'}) {
                // The byte already has this value, so the text would be the original again and
                // versions would run ahead of the set.
                if (text[at] == c) {
                    continue;
                }
                std::string changed = text;
                changed[at] = c;
                seen.insert(VersionHashOf(changed));
                ++versions;
            }
        }
        // Longer by a zero byte, and shorter by the last one.
        seen.insert(VersionHashOf(text + '\0'));
        ++versions;
        if (size > 0) {
            seen.insert(VersionHashOf(std::string_view(text).substr(0, size - 1)));
            ++versions;
        }
        // For size 5 that is 23: the original, 5 * 4 changed bytes, one longer and one shorter.
        EXPECT_EQ(seen.size(), versions) << size;
    }
}

TEST(VersionHash, TheSameWordsInAnotherOrderGiveAnotherValue) {
    // Eight-byte words swapped within a stripe, and whole stripes swapped: a blend of a file's
    // pieces is another version.
    const std::string a(8, 'a'), b(8, 'b'), c(8, 'c'), d(8, 'd');
    const std::string stripe1 = a + b + c + d;
    const std::string stripe2 = d + c + b + a;
    const std::set<std::uint64_t> seen{
        VersionHashOf(stripe1 + stripe2), VersionHashOf(stripe2 + stripe1),
        VersionHashOf(b + a + c + d + stripe2), VersionHashOf(stripe1 + c + d + b + a),
        VersionHashOf(std::string(64, 'a'))};
    EXPECT_EQ(seen.size(), 5u);
}

}  // namespace
}  // namespace zaq
