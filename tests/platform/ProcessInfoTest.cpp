#include <gtest/gtest.h>

#include "platform/ProcessInfo.h"
#include "support/TempDir.h"

namespace zaq {
namespace {

using test::ScopedEnv;

TEST(ProcessInfo, WindowsDirectoryFallsBackFromWindirToXdgToHome) {
    struct Case {
        const char* windir;
        const char* xdg;
        std::string expected;
    };
    const Case cases[] = {
        {"/srv/win", "/x", "/srv/win"},
        {"", "/x", "/x/zaq"},
        {nullptr, "/x", "/x/zaq"},
        {nullptr, "", "/home/op/.config/zaq"},
        {nullptr, nullptr, "/home/op/.config/zaq"},
    };
    ScopedEnv home("HOME", "/home/op");
    for (const auto& c : cases) {
        ScopedEnv windir("WINDIR", c.windir);
        ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
        EXPECT_EQ(WindowsDirectory(), c.expected);
    }
}

TEST(ProcessInfo, CommandLineTextIsWhatFollowsTheProgramName) {
    RecordCommandLine({"/usr/bin/zaqsettings", "odbc=zaq", "USER=me"});
    EXPECT_EQ(CommandLineText(), "odbc=zaq USER=me");
    RecordCommandLine({"/usr/bin/zaqsettings"});
    EXPECT_EQ(CommandLineText(), "");
}

TEST(ProcessInfo, ProgramNameIsTheExecutableWithoutDirectoryOrExtension) {
    EXPECT_EQ(ProgramName(), "platform_tests");
    SetProgramName("zaqsettings");
    EXPECT_EQ(ProgramName(), "zaqsettings");
}

}  // namespace
}  // namespace zaq
