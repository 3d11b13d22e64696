/*
 * Checks how the process finds its Windows directory, its command-line text and its program name.
 * The directory depends on environment variables and on which settings files exist, so a table
 * sets up both afresh for each row. The command line and program name are recorded state that a
 * later call replaces, which makes the order of calls matter.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/ProcessInfo.h"
#include "support/TempDir.h"

namespace zaq {
namespace {

using test::ScopedEnv;

TEST(ProcessInfo, WindowsDirectoryIsWindirThenTheWinePrefixThenTheFolderHoldingTheFile) {
    test::TempDir home;
    const std::string own = home.path() + "/.config/zaq";
    const std::string wine = home.path() + "/.wine/drive_c/windows";
    std::filesystem::create_directories(own);
    std::filesystem::create_directories(wine);
    struct Case {
        const char* windir;
        const char* prefix;
        const char* xdg;
        const char* ownFile;   // a settings file in ~/.config/zaq, by this name
        const char* wineFile;  // one in ~/.wine/drive_c/windows
        std::string expected;
    };
    // The first usable source wins. Empty variables are passed over like absent ones, and
    // WINEPREFIX gets drive_c/windows appended. After that a settings file in the configuration
    // folder beats one in ~/.wine, in any letter case; with neither file the configuration folder
    // is the answer.
    const Case cases[] = {
        {"/srv/win", "/p", "/x", nullptr, nullptr, "/srv/win"},
        {"", "/opt/zaq-wine", "/x", nullptr, "zaq.ini", "/opt/zaq-wine/drive_c/windows"},
        {nullptr, nullptr, "/x", nullptr, nullptr, "/x/zaq"},
        {nullptr, "", "", nullptr, nullptr, own},
        {nullptr, nullptr, nullptr, nullptr, "zaq.ini", wine},
        {nullptr, nullptr, nullptr, "ZAQ.ini", "zaq.ini", own},
        {nullptr, nullptr, nullptr, "Zaq.INI", nullptr, own},
        {nullptr, nullptr, "/nonexistent", nullptr, "ZAQ.INI", wine},
    };
    ScopedEnv homeEnv("HOME", home.path().c_str());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // Files from the row before must go: a leftover ZAQ.ini would let the Zaq.INI row pass
        // without its own file being found.
        std::filesystem::remove_all(own);
        std::filesystem::remove_all(wine);
        std::filesystem::create_directories(own);
        std::filesystem::create_directories(wine);
        if (c.ownFile) {
            home.write(std::string(".config/zaq/") + c.ownFile, "");
        }
        if (c.wineFile) {
            home.write(std::string(".wine/drive_c/windows/") + c.wineFile, "");
        }
        ScopedEnv windir("WINDIR", c.windir);
        ScopedEnv prefix("WINEPREFIX", c.prefix);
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
    // Has to come before SetProgramName, which replaces the name taken from the executable.
    EXPECT_EQ(ProgramName(), "platform_tests");
    SetProgramName("zaqsettings");
    EXPECT_EQ(ProgramName(), "zaqsettings");
}

}  // namespace
}  // namespace zaq
