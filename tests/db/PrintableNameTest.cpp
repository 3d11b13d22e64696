/*
 * Checks how control characters in database names are made visible while other text stays byte for
 * byte. Names and report lines are two styles of the same escaping: a report line also escapes
 * backslashes and the Unicode line separators, and writes its hex digits in capitals.
 */
#include <gtest/gtest.h>

#include "db/PrintableName.h"

namespace zaq::db {
namespace {

TEST(PrintableName, ControlCharactersAreEscapedAndEverythingElseIsKept) {
    const struct {
        // A std::string rather than a C string, because one name holds a zero byte and is built
        // with its length of 7.
        std::string name;
        std::string printed;
    } cases[] = {
        {"ORIGIN", "ORIGIN"},
        {"Сейсмика", "Сейсмика"},
        {"DOMAIN\\user", "DOMAIN\\user"},
        {"ix\n-- drop table canary;", "ix\\n-- drop table canary;"},
        {"a\r\nb\tc", "a\\r\\nb\\tc"},
        {std::string("nul\0end", 7), "nul\\x00end"},
        {"esc\x1b[0m del\x7f", "esc\\x1b[0m del\\x7f"},
        // NEL (U+0085) and CSI (U+009B) are C1 controls; U+00A0 is not.
        {"nel\xc2\x85 csi\xc2\x9b nbsp\xc2\xa0", "nel\\u0085 csi\\u009b nbsp\xc2\xa0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PrintableName(c.name), c.printed);
    }
}

TEST(PrintableName, AReportLineAlsoEscapesBackslashesAndLineSeparatorsAndWritesHexInCapitals) {
    const struct {
        // The last two texts are characters cut short; both styles must pass such bytes through
        // unchanged.
        std::string text;
        std::string name;
        std::string reportLine;
    } cases[] = {
        {"DOMAIN\\user", "DOMAIN\\user", "DOMAIN\\\\user"},
        {"esc\x1b del\x7f", "esc\\x1b del\\x7f", "esc\\x1B del\\x7F"},
        {"csi\xc2\x9b", "csi\\u009b", "csi\\u009B"},
        {"ls\xe2\x80\xa8ps\xe2\x80\xa9", "ls\xe2\x80\xa8ps\xe2\x80\xa9", "ls\\u2028ps\\u2029"},
        {"a\r\nb\tc", "a\\r\\nb\\tc", "a\\r\\nb\\tc"},
        {"\xc2", "\xc2", "\xc2"},
        {"\xe2\x80", "\xe2\x80", "\xe2\x80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EscapeControls(c.text, EscapeStyle::Name), c.name);
        EXPECT_EQ(EscapeControls(c.text, EscapeStyle::ReportLine), c.reportLine);
    }
}

}  // namespace
}  // namespace zaq::db
