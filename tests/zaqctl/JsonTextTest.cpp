#include <gtest/gtest.h>

#include <string>

#include "zaqctl/JsonText.h"

namespace zaq::ctl {
namespace {

TEST(JsonText, EscapesWhatJsonRequiresAndReplacesBytesThatAreNoUtf8) {
    const std::string kReplacement = "\xEF\xBF\xBD";
    struct Case {
        std::string text;
        std::string json;
    };
    const Case cases[] = {
        {"IX_SITE", "\"IX_SITE\""},
        {"", "\"\""},
        {"a\"b\\c/d", "\"a\\\"b\\\\c/d\""},
        {"\n\r\t\b\f", "\"\\n\\r\\t\\u0008\\u000c\""},
        {std::string("a\0b", 3), "\"a\\u0000b\""},
        {"\x01\x1f\x7f", "\"\\u0001\\u001f\\u007f\""},
        // Well-formed UTF-8 of every length stays as it is.
        {"Сейсмика € \xF0\x9F\x98\x80", "\"Сейсмика € \xF0\x9F\x98\x80\""},
        // cp1251 "Сей": no UTF-8 at all.
        {"\xD1\xE5\xE9", "\"" + kReplacement + kReplacement + kReplacement + "\""},
        // An overlong "/", a surrogate, a code point above U+10FFFF, a cut sequence.
        {"\xC0\xAF", "\"" + kReplacement + kReplacement + "\""},
        {"\xED\xA0\x80", "\"" + kReplacement + kReplacement + kReplacement + "\""},
        {"\xF4\x90\x80\x80",
         "\"" + kReplacement + kReplacement + kReplacement + kReplacement + "\""},
        {"x\xE2\x82", "\"x" + kReplacement + kReplacement + "\""},
        // A stray continuation byte between good characters.
        {"Я\x80я", "\"Я" + kReplacement + "я\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(JsonString(c.text), c.json);
    }
    EXPECT_EQ(JsonStringOrNull(""), "null");
    EXPECT_EQ(JsonStringOrNull("a\nb"), "\"a\\nb\"");
}

}  // namespace
}  // namespace zaq::ctl
