#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "platform/FileNames.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"
#include "support/Unprivileged.h"

namespace zaq {
namespace {

using test::TempDir;

TEST(FileNames, PathsSplitAtTheirLastSlash) {
    struct Case {
        const char* path;
        const char* directory;  // with "-" for a path without '/'
        const char* name;
    };
    const Case cases[] = {
        {"/etc/odbc.ini", "/etc", "odbc.ini"},
        {"/odbc.ini", "/", "odbc.ini"},
        {"/", "/", ""},
        {"odbc.ini", "-", "odbc.ini"},
        {"", "-", ""},
        {"a/b/", "a/b", ""},
        {"a//b", "a/", "b"},
        {"//b", "/", "b"},
        {"dir/ZAQ.ini", "dir", "ZAQ.ini"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DirectoryPart(c.path, "-"), c.directory) << c.path;
        EXPECT_EQ(NamePart(c.path), c.name) << c.path;
    }
}

TEST(FileNames, AnExistingFileIsFoundWhateverTheCaseOfItsName) {
    TempDir dir;
    dir.write("Zaq.INI", "x");
    EXPECT_EQ(ResolveFileName(dir.path(), "ZAQ.ini"), dir.file("Zaq.INI"));
    EXPECT_EQ(ResolveFileName(dir.path(), "zaq.ini"), dir.file("Zaq.INI"));
}

// Reading asks for "ZAQ.ini" and saving for "zaq.ini": with both on disk they must still
// meet in one file, or a save would never be read back.
TEST(FileNames, EverySpellingNamesTheSameOfSeveralFilesAndAMissingFileKeepsTheGivenName) {
    TempDir dir;
    EXPECT_EQ(ResolveFileName(dir.path(), "ZAQ.ini"), dir.file("ZAQ.ini"));
    dir.write("zaq.ini", "a");
    dir.write("ZAQ.ini", "b");
    dir.write("Zaq.Ini", "c");
    const std::string chosen = ResolveFileName(dir.path(), "zaq.ini");
    for (const char* spelling : {"ZAQ.ini", "Zaq.Ini", "zAQ.INI"}) {
        EXPECT_EQ(ResolveFileName(dir.path(), spelling), chosen) << spelling;
    }
    EXPECT_EQ(ResolveFileName(dir.path() + "/missing", "ZAQ.ini"), dir.path() + "/missing/ZAQ.ini");
}

TEST(FileNames, ReplaceWritesNewBytesAndKeepsPermissions) {
    TempDir dir;
    std::string path = dir.write("zaq.ini", "old");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(ReplaceFileAtomically(path, "new bytes").ok());
    EXPECT_EQ(dir.read("zaq.ini"), "new bytes");
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(FileNames, ReplaceFollowsASymlinkToItsTarget) {
    TempDir dir;
    std::string target = dir.write("real.ini", "old");
    ASSERT_EQ(symlink(target.c_str(), dir.file("zaq.ini").c_str()), 0);
    ASSERT_TRUE(ReplaceFileAtomically(dir.file("zaq.ini"), "new").ok());
    struct stat info {};
    ASSERT_EQ(lstat(dir.file("zaq.ini").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(dir.read("real.ini"), "new");
}

// The directory may be written, the file not: renaming over it would still work.
TEST(FileNames, AFailedReplaceLeavesTheOldBytesAndSaysWhy) {
    TempDir dir;
    std::string path = dir.write("zaq.ini", "old");
    test::GiveToUnprivileged(dir.path());
    test::GiveToUnprivileged(path);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    const std::optional<std::string> message = test::RunUnprivileged([&] {
        Status status = ReplaceFileAtomically(path, "new");
        return status.ok() ? std::string("replaced") : status.error().message;
    });
    ASSERT_TRUE(message.has_value());
    EXPECT_NE(message->find(path), std::string::npos) << *message;
    // glibc's Russian words for EACCES: the message around them is Russian.
    EXPECT_NE(message->find("Отказано в доступе"), std::string::npos) << *message;
    EXPECT_EQ(dir.read("zaq.ini"), "old");
}

TEST(FileNames, AWriteThatRunsOutOfSpaceLeavesTheOldBytes) {
    // A file-size limit makes write() fail part-way, as a full disk does, also for root.
    TempDir dir;
    std::string path = dir.write("zaq.ini", "old");
    const Status status = [&] {
        test::FileSizeLimit limit(4096);
        EXPECT_TRUE(limit.holds());
        return ReplaceFileAtomically(path, std::string(100000, 'x'));
    }();
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(dir.read("zaq.ini"), "old");
    // No temporary file is left beside it.
    int entries = 0;
    for (auto& entry : std::filesystem::directory_iterator(dir.path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

}  // namespace
}  // namespace zaq
