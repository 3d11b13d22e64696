/*
 * Checks the mapping between Linux folders and Windows paths through the drive links of a Wine
 * prefix. The fixture builds a prefix and a data folder beside it in a temporary directory, and
 * each test obtains a WinePrefix from a folder inside it. The two directions differ: ToWindows
 * needs an existing folder and picks the deepest drive that holds it, while ToLinux follows the
 * named drive, matches names in any case and accepts a last part that does not exist yet.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/WinePrefix.h"
#include "support/TempDir.h"

namespace zaq {
namespace {

namespace fs = std::filesystem;

// A prefix laid out as wineboot leaves it, drive links only: c: is drive_c, d: a data folder
// outside it, e: a folder inside drive_c, z: the root.
class WinePrefixTest : public ::testing::Test {
protected:
    WinePrefixTest() {
        root = dir.path() + "/wine";
        data = dir.path() + "/data";
        for (const char* folder : {"drive_c/windows", "drive_c/ZAQ/out", "drive_c/ZAQ/exe",
                                   "drive_c/Данные/2024", "dosdevices"}) {
            fs::create_directories(root + "/" + folder);
        }
        fs::create_directories(data + "/teb");
        // A relative link is resolved from dosdevices, hence the "..".
        fs::create_symlink("../drive_c", root + "/dosdevices/c:");
        fs::create_symlink(data, root + "/dosdevices/d:");
        // The capital letter makes the tests cover a link name that is not lower case.
        fs::create_symlink(root + "/drive_c/ZAQ/exe", root + "/dosdevices/E:");
        fs::create_symlink("/", root + "/dosdevices/z:");
    }

    // Finds the prefix by going up from drive_c/windows. It uses EXPECT because a fatal ASSERT
    // cannot be used in a function that returns a value.
    WinePrefix Prefix() const {
        std::optional<WinePrefix> prefix = WinePrefix::Containing(root + "/drive_c/windows");
        EXPECT_TRUE(prefix.has_value());
        return prefix.value_or(*WinePrefix::At(root));
    }

    test::TempDir dir;
    std::string root;
    std::string data;
};

TEST_F(WinePrefixTest, LinuxFoldersBecomeWindowsPathsThroughTheLongestMatchingDrive) {
    const WinePrefix prefix = Prefix();
    // The temporary folder lies below z: only.
    std::string outside = "Z:" + fs::canonical(dir.path()).string();
    std::replace(outside.begin(), outside.end(), '/', '\\');
    struct Case {
        std::string linux;
        std::optional<std::string> windows;
    };
    // The folder ZAQ/exe lies under c:, E: and z:, and the deepest target wins, giving "E:\".
    // Links and ".." are resolved before matching, and a drive's own folder keeps its backslash,
    // as in "C:\".
    const Case cases[] = {
        {root + "/drive_c/ZAQ/out", "C:\\ZAQ\\out"},
        {root + "/drive_c", "C:\\"},
        {root + "/drive_c/Данные/2024", "C:\\Данные\\2024"},
        {data + "/teb", "D:\\teb"},
        {root + "/drive_c/ZAQ/exe", "E:\\"},
        {root + "/dosdevices/c:/ZAQ/../ZAQ/out", "C:\\ZAQ\\out"},
        {"/usr/share", "Z:\\usr\\share"},
        {dir.path(), outside},
        {root + "/drive_c/missing", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.linux);
        EXPECT_EQ(prefix.ToWindows(c.linux), c.windows);
    }
}

TEST_F(WinePrefixTest, WindowsPathsOpenAtTheirLinuxFolderWhateverTheCase) {
    const WinePrefix prefix = Prefix();
    const std::string drive = fs::canonical(root + "/drive_c").string();
    const std::string realData = fs::canonical(data).string();
    struct Case {
        std::string windows;
        std::optional<std::string> linux;
    };
    // Only full paths on a linked drive map: a share, a relative path, an empty text and the
    // unlinked Q: give nothing.
    const Case cases[] = {
        {"C:\\ZAQ\\out", drive + "/ZAQ/out"},
        {"c:\\zaq\\OUT\\", drive + "/ZAQ/out"},
        {"C:/ZAQ/out", drive + "/ZAQ/out"},
        {"C:\\данные\\2024", drive + "/Данные/2024"},
        {"d:\\TEB", realData + "/teb"},
        {"e:\\", fs::canonical(root + "/drive_c/ZAQ/exe").string()},
        {"Z:\\usr\\share", "/usr/share"},
        {"C:\\ZAQ\\new", drive + "/ZAQ/new"},
        {"Q:\\nowhere", std::nullopt},
        {"\\\\server\\share", std::nullopt},
        {"ZAQ\\out", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windows);
        EXPECT_EQ(prefix.ToLinux(c.windows), c.linux);
    }
}

TEST_F(WinePrefixTest, OutsideEveryDriveNothingMapsAndOutsideAPrefixThereIsNone) {
    // Removed before Prefix() is called, so the prefix is opened without a drive that covers the
    // root.
    fs::remove(root + "/dosdevices/z:");
    const WinePrefix prefix = Prefix();
    EXPECT_EQ(prefix.ToWindows("/usr/share"), std::nullopt);
    EXPECT_EQ(prefix.ToLinux("Z:\\usr"), std::nullopt);
    // d: points at data, but that does not make data part of the prefix.
    EXPECT_FALSE(WinePrefix::Containing(data + "/teb").has_value());
    EXPECT_FALSE(WinePrefix::At(data).has_value());
}

}  // namespace
}  // namespace zaq
