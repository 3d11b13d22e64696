/*
 * Pins the text the console platform writes to stderr for a message box, and the line-break rules
 * behind it. Shown catches the output by pointing descriptor 2 at a temporary file during one
 * call.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/ConsolePlatform.h"
#include "platform/ProcessInfo.h"
#include "support/TempDir.h"

namespace zaq {
namespace {

// What the console writes to stderr for one box.
std::string Shown(const MessageBoxRequest& request) {
    test::TempDir dir;
    const std::string path = dir.file("err");
    // Text still buffered has to go out before the switch, or it would land in the file; the
    // second flush does the same for the box before stderr is restored.
    std::fflush(stderr);
    const int saved = dup(2);
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(file, 2);
    // Descriptor 2 now keeps the file open by itself.
    close(file);
    ConsolePlatform().ShowMessage(request);
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    return dir.read("err");
}

TEST(ConsolePlatform, ErrorLinesStartWithTheProgramsOwnNameAndNameTheStatement) {
    SetProgramName("zaqsettings");
    const std::string self = ExecutableName() + ": ";
    struct Case {
        MessageBoxRequest request;
        std::string expected;
    };
    // A caption equal to the program name is left out, another one precedes the text. Warnings and
    // errors start with the executable's name, information does not, and a text of two lines gets
    // that prefix once.
    const Case cases[] = {
        {{"ERROR: column exists", "zaqsettings", MessageIcon::Warning},
         self + "ERROR: column exists\n"},
        {{"ERROR: no such table", "zaqsettings", MessageIcon::Warning, MessageButtons::Ok,
          MessageOwner::MainWindow, "alter table SITE add NEWCOL INT"},
         self + "ERROR: no such table\n" + self +
             "the refused statement: alter table SITE add NEWCOL INT\n"},
        {{"При попытке подключения\r\nпроизошла ошибка", "Ошибка при подключении к базе данных",
          MessageIcon::Error},
         self +
             "Ошибка при подключении к базе данных: При попытке подключения\nпроизошла ошибка\n"},
        {{"Настройки сохранены!", "Сохранение настроек...", MessageIcon::Information},
         "Сохранение настроек...: Настройки сохранены!\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Shown(c.request), c.expected);
    }
    // Shows that the prefix above cannot have come from SetProgramName.
    EXPECT_NE(ExecutableName(), "zaqsettings");
}

TEST(ConsolePlatform, OnlyCrLfPairsLoseTheirCrAndALineEndsOnce) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // In \r\r\n only the second CR belongs to a pair, so \r\n remains; the result is not converted
    // again.
    const Case breaks[] = {
        {"a\r\nb", "a\nb"}, {"a\rb", "a\rb"}, {"a\r", "a\r"},       {"\r\r\n", "\r\n"},
        {"a\n", "a\n"},     {"", ""},         {"\r\n\r\n", "\n\n"}, {"\n\r", "\n\r"},
    };
    for (const Case& c : breaks) {
        EXPECT_EQ(WithLfLineBreaks(c.text), c.expected) << c.text;
    }
    EXPECT_EQ(TerminalLine("", ""), "\n");
    EXPECT_EQ(TerminalLine("caption\n", ""), "caption\n");
    EXPECT_EQ(TerminalLine("caption: ", ""), "caption: \n");
    EXPECT_EQ(TerminalLine("caption: ", "text\r\n"), "caption: text\n");
    EXPECT_EQ(TerminalLine("caption\n", "one\r\ntwo"), "caption\none\ntwo\n");
}

}  // namespace
}  // namespace zaq
