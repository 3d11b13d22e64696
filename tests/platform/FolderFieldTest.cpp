/*
 * Checks the conversion between a folder picked in a Linux chooser and the text a path field
 * stores, in both directions. FieldFolderFor turns the chosen folder into field text plus a
 * refusal reason, and FolderChooserStart turns field text back into a starting folder. Without a
 * Wine prefix the text passes through unchanged; with one, WinePrefix translates it, so the second
 * test builds a small prefix on disk first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/FolderField.h"
#include "platform/WinePrefix.h"
#include "support/TempDir.h"

namespace zaq {
namespace {

namespace fs = std::filesystem;

// Needed because std::string's fill constructor repeats a single char, and "д" takes two in UTF-8.
std::string Repeated(const std::string& text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i) {
        result += text;
    }
    return result;
}

// The field counts cp1251 bytes: a Cyrillic letter is two bytes of UTF-8 but one of the field.
TEST(FolderFieldTest, AFolderGoesInWholeOrIsRefusedWithItsReason) {
    struct Case {
        std::string chosen;
        FolderRefusal refusal;
    };
    // The limit is 255 bytes, slash included: 1 + 254 fits and 1 + 255 does not. The 254 Cyrillic
    // letters fit too, though they take 509 bytes in UTF-8.
    const Case cases[] = {
        {"/srv/zaq/out", FolderRefusal::None},
        {"/" + std::string(254, 'a'), FolderRefusal::None},
        {"/" + std::string(255, 'a'), FolderRefusal::TooLong},
        {"/" + Repeated("д", 254), FolderRefusal::None},
        {"/" + Repeated("д", 255), FolderRefusal::TooLong},
        {"/srv/Müller", FolderRefusal::NotCp1251},
        {"/srv/\xFF", FolderRefusal::NotCp1251},
    };
    for (const Case& c : cases) {
        const FieldFolder folder = FieldFolderFor(c.chosen, std::nullopt);
        EXPECT_EQ(folder.refusal, c.refusal) << c.chosen;
        // A refused folder still comes back in path, uncut.
        EXPECT_EQ(folder.path, c.chosen);
    }
    EXPECT_EQ(FolderChooserStart("C:\\ZAQ", std::nullopt), "C:\\ZAQ");
}

// A prefix as wineboot leaves it, drive links only: c: is drive_c.
TEST(FolderFieldTest, InAWinePrefixTheFieldHoldsWindowsPathsAndTheChooserLinuxOnes) {
    test::TempDir dir;
    const std::string root = fs::canonical(dir.path()).string() + "/wine";
    fs::create_directories(root + "/drive_c/ZAQ/out");
    fs::create_directories(root + "/dosdevices");
    fs::create_symlink("../drive_c", root + "/dosdevices/c:");
    const std::optional<WinePrefix> wine = WinePrefix::At(root);
    ASSERT_TRUE(wine);

    EXPECT_EQ(FolderChooserStart("c:\\zaq\\OUT", wine), root + "/drive_c/ZAQ/out");
    EXPECT_EQ(FolderChooserStart("Q:\\nowhere", wine), "");
    EXPECT_EQ(FolderChooserStart("", wine), "");

    const FieldFolder inside = FieldFolderFor(root + "/drive_c/ZAQ/out", wine);
    EXPECT_EQ(inside.refusal, FolderRefusal::None);
    EXPECT_EQ(inside.path, "C:\\ZAQ\\out");

    // Only c: is linked here, so no drive reaches /usr/share.
    const FieldFolder outside = FieldFolderFor("/usr/share", wine);
    EXPECT_EQ(outside.refusal, FolderRefusal::OutsideWineDrives);
    EXPECT_EQ(outside.path, "/usr/share");

    // The length that counts is the Windows path's, whatever the Linux one's.
    const std::string deep = std::string(250, 'b');
    fs::create_directories(root + "/drive_c/" + deep);
    // "C:\" and 250 letters make 253 bytes; adding "\cd" below makes 256, one too many.
    EXPECT_EQ(FieldFolderFor(root + "/drive_c/" + deep, wine).refusal, FolderRefusal::None);
    fs::create_directories(root + "/drive_c/" + deep + "/cd");
    const FieldFolder tooLong = FieldFolderFor(root + "/drive_c/" + deep + "/cd", wine);
    EXPECT_EQ(tooLong.refusal, FolderRefusal::TooLong);
    EXPECT_EQ(tooLong.path, "C:\\" + deep + "\\cd");
}

}  // namespace
}  // namespace zaq
