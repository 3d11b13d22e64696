#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/FileUpdate.h"
#include "platform/InPlaceWrite.h"
#include "platform/SettledFile.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"
#include "support/Unprivileged.h"

namespace zaq {
namespace {

using namespace std::chrono_literals;
using test::TempDir;

std::vector<std::string> Names(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Runs body in a child process; its result is the child's exit code.
pid_t Spawn(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
        _exit(body());
    }
    return pid;
}

int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void AppendLine(const std::string& path, const std::string& line) {
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
    if (fd >= 0) {
        (void)!write(fd, line.data(), line.size());
        close(fd);
    }
}

// A pause of 6 to 14 ms, longer than a save needs to see the file still, varied by step.
void PeerPause(int step) {
    std::this_thread::sleep_for(std::chrono::milliseconds(6 + (step * 7) % 9));
}

// Rewrites "NAME=N" lines: the one named goes up by one, all others stay.
FileRewrite Increment(const std::string& name) {
    return [name](std::string current) -> Result<std::string> {
        std::string out;
        for (const std::string& line : Lines(current)) {
            if (line.starts_with(name + "=")) {
                out += name + "=" + std::to_string(std::stoi(line.substr(name.size() + 1)) + 1);
            } else {
                out += line;
            }
            out += "\n";
        }
        return out;
    };
}

TEST(UpdateFile, AMissingFileIsNeitherCreatedNorHandedToTheRewrite) {
    TempDir dir;
    bool called = false;
    Result<UpdateOutcome> outcome =
        UpdateFile(dir.file("zaq.ini"), [&](std::string) -> Result<std::string> {
            called = true;
            return std::string("x");
        });
    ASSERT_TRUE(outcome.ok()) << outcome.error().message;
    EXPECT_EQ(*outcome, UpdateOutcome::Missing);
    EXPECT_FALSE(called);
    EXPECT_TRUE(Names(dir.path()).empty());
}

TEST(UpdateFile, AFailedRewriteLeavesTheFileAndNoTemporary) {
    TempDir dir;
    const std::string path = dir.write("zaq.ini", "old");
    Result<UpdateOutcome> outcome =
        UpdateFile(path, [](std::string) -> Result<std::string> { return Error{"no"}; });
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error().message, "no");
    EXPECT_EQ(dir.read("zaq.ini"), "old");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"zaq.ini"});
}

// What another program, which takes no lock, does to the file while a rewrite runs.
struct PeerChange {
    const char* name;
    std::function<void(const std::string& path)> apply;
    const char* result;
};

class AFileChangedWhileTheRewriteRan : public ::testing::TestWithParam<PeerChange> {};

TEST_P(AFileChangedWhileTheRewriteRan, IsReadAgainAndRewrittenFromWhatItHoldsNow) {
    TempDir dir;
    const std::string path = dir.write("zaq.ini", "[A]\nK=1\n");
    std::vector<std::string> inputs;
    Result<UpdateOutcome> outcome = UpdateFile(path, [&](std::string current) {
        inputs.push_back(current);
        if (inputs.size() == 1) {
            GetParam().apply(path);
        }
        return Result<std::string>(current + "[MINE]\n");
    });
    ASSERT_TRUE(outcome.ok()) << outcome.error().message;
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[1], GetParam().result);
    EXPECT_EQ(dir.read("zaq.ini"), std::string(GetParam().result) + "[MINE]\n");
}

INSTANTIATE_TEST_SUITE_P(
    UpdateFile, AFileChangedWhileTheRewriteRan,
    ::testing::Values(
        PeerChange{"Appended", [](const std::string& path) { AppendLine(path, "L=2\n"); },
                   "[A]\nK=1\nL=2\n"},
        // Same size: only the time stamps and the bytes tell.
        PeerChange{"RewrittenInPlace",
                   [](const std::string& path) {
                       const int fd = open(path.c_str(), O_WRONLY);
                       (void)!pwrite(fd, "9", 1, 6);
                       close(fd);
                   },
                   "[A]\nK=9\n"},
        PeerChange{"ReplacedByRename",
                   [](const std::string& path) {
                       const std::string other = path + ".new";
                       const int fd = open(other.c_str(), O_WRONLY | O_CREAT, 0644);
                       (void)!write(fd, "[B]\n", 4);
                       close(fd);
                       rename(other.c_str(), path.c_str());
                   },
                   "[B]\n"},
        PeerChange{"Truncated", [](const std::string& path) { truncate(path.c_str(), 0); }, ""}),
    [](const auto& test) { return std::string(test.param.name); });

// A file left alone for longer than a tick of the clock the file system stamps by, as before
// most saves, is not read a second time when its times say it is unchanged: a change of the
// same size, even one that puts the times back, still has to be seen.
void RewriteInPlace(const std::string& path, bool putTimesBack) {
    struct stat before {};
    stat(path.c_str(), &before);
    const int fd = open(path.c_str(), O_WRONLY);
    (void)!pwrite(fd, "9", 1, 6);
    if (putTimesBack) {
        const timespec times[2] = {before.st_atim, before.st_mtim};
        futimens(fd, times);
    }
    close(fd);
}

class AFileLeftAloneChangedWhileTheRewriteRan : public ::testing::TestWithParam<bool> {};

TEST_P(AFileLeftAloneChangedWhileTheRewriteRan, IsReadAgainAndRewrittenFromWhatItHoldsNow) {
    TempDir dir;
    const std::string path = dir.write("zaq.ini", "[A]\nK=1\n");
    timespec tick{};
    clock_getres(CLOCK_REALTIME_COARSE, &tick);
    std::this_thread::sleep_for(std::chrono::nanoseconds(tick.tv_nsec) * 2 + 2ms);
    std::vector<std::string> inputs;
    std::string inPlace;
    Result<UpdateOutcome> outcome = UpdateFile(path, [&](std::string current) {
        inputs.push_back(current);
        if (inputs.size() == 1) {
            RewriteInPlace(path, GetParam());
        } else {
            inPlace = dir.read("zaq.ini");
        }
        return Result<std::string>(current + "[MINE]\n");
    });
    ASSERT_TRUE(outcome.ok()) << outcome.error().message;
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[1], "[A]\nK=9\n");
    // Seen before the save put anything in place, not folded in after.
    EXPECT_EQ(inPlace, "[A]\nK=9\n");
    EXPECT_EQ(dir.read("zaq.ini"), "[A]\nK=9\n[MINE]\n");
}

INSTANTIATE_TEST_SUITE_P(UpdateFile, AFileLeftAloneChangedWhileTheRewriteRan,
                         ::testing::Values(false, true), [](const auto& test) {
                             return std::string(test.param ? "TimesPutBack" : "SameSize");
                         });

// A save waits for one that holds the lock, and then reads what that one wrote: whether it
// renamed a new file into place (the waiter must leave the old one) or wrote in place.
class ASaveWaitingForTheLock : public ::testing::TestWithParam<bool> {};

TEST_P(ASaveWaitingForTheLock, ReadsWhatTheHolderWrote) {
    const bool inPlace = GetParam();
    TempDir dir;
    const std::string path = dir.write("zaq.ini", "0");
    if (inPlace) {
        // A hard link keeps a save from renaming.
        ASSERT_EQ(link(path.c_str(), dir.file("link").c_str()), 0);
    }
    int inside[2];
    ASSERT_EQ(pipe(inside), 0);
    const pid_t holder = Spawn([&] {
        Result<UpdateOutcome> outcome = UpdateFile(path, [&](std::string current) {
            (void)!write(inside[1], "x", 1);
            std::this_thread::sleep_for(300ms);
            return Result<std::string>(current + "A");
        });
        return outcome.ok() ? 0 : 1;
    });
    char byte = 0;
    ASSERT_EQ(read(inside[0], &byte, 1), 1);
    std::vector<std::string> inputs;
    Result<UpdateOutcome> outcome = UpdateFile(path, [&](std::string current) {
        inputs.push_back(current);
        return Result<std::string>(current + "B");
    });
    EXPECT_EQ(Wait(holder), 0);
    close(inside[0]);
    close(inside[1]);
    ASSERT_TRUE(outcome.ok()) << outcome.error().message;
    EXPECT_EQ(inputs, std::vector<std::string>{"0A"});
    EXPECT_EQ(dir.read("zaq.ini"), "0AB");
    if (inPlace) {
        EXPECT_EQ(dir.read("link"), "0AB");
    }
}

INSTANTIATE_TEST_SUITE_P(UpdateFile, ASaveWaitingForTheLock, ::testing::Values(false, true),
                         [](const auto& test) {
                             return std::string(test.param ? "InPlace" : "ByRename");
                         });

TEST(UpdateFile, ConcurrentUpdatesOfDifferentLinesLoseNoChange) {
    constexpr int kWriters = 6;
    constexpr int kEach = 50;
    TempDir dir;
    std::string initial;
    for (int i = 0; i < kWriters; ++i) {
        initial += "W" + std::to_string(i) + "=0\n";
    }
    const std::string path = dir.write("zaq.ini", initial);
    std::vector<pid_t> writers;
    for (int i = 0; i < kWriters; ++i) {
        writers.push_back(Spawn([&, i] {
            int failed = 0;
            for (int k = 0; k < kEach; ++k) {
                failed += UpdateFile(path, Increment("W" + std::to_string(i))).ok() ? 0 : 1;
            }
            return failed;
        }));
    }
    for (pid_t writer : writers) {
        EXPECT_EQ(Wait(writer), 0);
    }
    std::string expected;
    for (int i = 0; i < kWriters; ++i) {
        expected += "W" + std::to_string(i) + "=" + std::to_string(kEach) + "\n";
    }
    EXPECT_EQ(dir.read("zaq.ini"), expected);
}

TEST(UpdateFile, APeerAppendingLinesLosesNoneAcross300Updates) {
    constexpr int kLines = 200;
    constexpr int kUpdates = 300;
    TempDir dir;
    const std::string path = dir.write("zaq.ini", "COUNT=0\n");
    const pid_t peer = Spawn([&] {
        for (int i = 0; i < kLines; ++i) {
            AppendLine(path, "LINE" + std::to_string(i) + "\n");
            PeerPause(i);
        }
        return 0;
    });
    int failed = 0;
    std::string firstError;
    for (int k = 0; k < kUpdates; ++k) {
        Result<UpdateOutcome> outcome = UpdateFile(path, Increment("COUNT"));
        if (!outcome.ok()) {
            ++failed;
            firstError = outcome.error().message;
        }
    }
    ASSERT_EQ(Wait(peer), 0);
    EXPECT_EQ(failed, 0) << firstError;
    std::vector<std::string> expected{"COUNT=" + std::to_string(kUpdates - failed)};
    for (int i = 0; i < kLines; ++i) {
        expected.push_back("LINE" + std::to_string(i));
    }
    EXPECT_EQ(Lines(dir.read("zaq.ini")), expected);
}

std::string Version(int number) {
    std::string text = "VERSION=" + std::to_string(number) + "\n";
    for (int i = 0; i < 3000; ++i) {
        text += "[SECTION" + std::to_string(i) + "]\nKEY=" + std::to_string(number) + "\n";
    }
    return text;
}

// Replaced by rename, and written in place (a second hard link rules out the rename).
class APeerRewritingTheFileInPlace : public ::testing::TestWithParam<bool> {};

TEST_P(APeerRewritingTheFileInPlace, IsNeverCutShort) {
    // A write in place waits longer for the file to stay still; the peer leaves it room.
    const bool inPlace = GetParam();
    const int kVersions = inPlace ? 60 : 150;
    TempDir dir;
    const std::string path = dir.write("zaq.ini", Version(0));
    if (inPlace) {
        ASSERT_EQ(link(path.c_str(), dir.file("second link").c_str()), 0);
    }
    const pid_t peer = Spawn([&] {
        for (int k = 1; k <= kVersions; ++k) {
            // As a profile writer does: truncate, then the whole text, here in small writes.
            const std::string text = Version(k);
            const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
            for (std::size_t at = 0; at < text.size(); at += 4096) {
                (void)!write(fd, text.data() + at, std::min<std::size_t>(4096, text.size() - at));
            }
            close(fd);
            if (inPlace) {
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
            }
            PeerPause(k);
        }
        return 0;
    });
    // The last input of each update is the one its result was made from.
    std::vector<std::string> torn;
    int updates = 0;
    int failed = 0;
    for (int running = 0; running == 0; running = waitpid(peer, nullptr, WNOHANG)) {
        std::string used;
        Result<UpdateOutcome> outcome = UpdateFile(path, [&](std::string current) {
            used = current;
            return Result<std::string>(std::move(current));
        });
        ++updates;
        if (!outcome.ok()) {
            ++failed;
            continue;
        }
        if (!used.starts_with("VERSION=") ||
            used != Version(std::atoi(used.c_str() + std::strlen("VERSION=")))) {
            torn.push_back(used.substr(0, 20) + "... (" + std::to_string(used.size()) + " bytes)");
        }
    }
    EXPECT_GT(updates, 10);
    EXPECT_EQ(failed, 0);
    EXPECT_TRUE(torn.empty()) << torn.size() << " of " << updates << ", first: " << torn.front();
}

INSTANTIATE_TEST_SUITE_P(UpdateFile, APeerRewritingTheFileInPlace, ::testing::Values(false, true),
                         [](const auto& test) {
                             return std::string(test.param ? "InPlace" : "ByRename");
                         });

// Whether this process may take leases on its files in directory (not so on NFS, say).
bool LeasesWorkIn(const TempDir& dir) {
    const std::string path = dir.write("lease probe", "");
    const int fd = open(path.c_str(), O_RDONLY);
    const bool works = fcntl(fd, F_SETLEASE, F_RDLCK) == 0;
    fcntl(fd, F_SETLEASE, F_UNLCK);
    close(fd);
    unlink(path.c_str());
    return works;
}

TEST(UpdateFile, AWriteInPlaceWaitsForAPeerThatStallsBetweenItsWrites) {
    TempDir dir;
    if (!LeasesWorkIn(dir)) {
        GTEST_SKIP() << "no leases on the file system of " << dir.path();
    }
    const std::string path = dir.write("zaq.ini", "OLD=1\n");
    ASSERT_EQ(link(path.c_str(), dir.file("second link").c_str()), 0);
    const std::string text = Version(1);
    int stalled[2];
    ASSERT_EQ(pipe(stalled), 0);
    const pid_t peer = Spawn([&] {
        const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
        (void)!write(fd, text.data(), text.size() / 2);
        (void)!write(stalled[1], "x", 1);
        // Far longer than any save waits for a file to stay still.
        std::this_thread::sleep_for(300ms);
        (void)!write(fd, text.data() + text.size() / 2, text.size() - text.size() / 2);
        close(fd);
        return 0;
    });
    char byte = 0;
    ASSERT_EQ(read(stalled[0], &byte, 1), 1);
    Result<UpdateOutcome> outcome = UpdateFile(
        path, [](std::string current) { return Result<std::string>(current + "SAVED=1\n"); });
    ASSERT_EQ(Wait(peer), 0);
    ASSERT_TRUE(outcome.ok()) << outcome.error().message;
    EXPECT_TRUE(dir.read("zaq.ini") == text + "SAVED=1\n");
    close(stalled[0]);
    close(stalled[1]);
}

std::string g_blockedPath;
int g_openedMidway = -1;  // what an open by another process got midway through the write

// Another process tries to open the file, without waiting, while the save is writing it.
void TryToOpenMidway(InPlaceStep step) {
    if (step != InPlaceStep::PieceWritten || g_openedMidway != -1) {
        return;
    }
    const pid_t peer = fork();
    if (peer == 0) {
        const int fd = open(g_blockedPath.c_str(), O_RDONLY | O_NONBLOCK);
        _exit(fd >= 0 ? 0 : errno == EWOULDBLOCK ? 1 : 2);
    }
    int status = 0;
    waitpid(peer, &status, 0);
    g_openedMidway = WIFEXITED(status) ? WEXITSTATUS(status) : 3;
}

// A file large enough that a write in place takes a while, and the change a save makes to it.
std::string ManyOldKeys() {
    std::string old;
    for (int i = 0; i < 20000; ++i) {
        old += "KEY" + std::to_string(i) + "=old\n";
    }
    return old;
}

Result<std::string> EveryOldValueMadeNew(std::string current) {
    for (std::size_t at = current.find("=old"); at != std::string::npos;
         at = current.find("=old", at)) {
        current.replace(at, 4, "=new");
    }
    return current;
}

// A program that takes no lock cannot open the file between the save's last look at it and
// its last byte: it could read the file half written, or write it meanwhile.
TEST(UpdateFile, NoOtherProgramOpensAFileMidwayThroughAWriteInPlace) {
    TempDir dir;
    if (!LeasesWorkIn(dir)) {
        GTEST_SKIP() << "no leases on the file system of " << dir.path();
    }
    const std::string path = dir.write("zaq.ini", ManyOldKeys());
    ASSERT_EQ(link(path.c_str(), dir.file("second link").c_str()), 0);
    g_blockedPath = path;
    g_openedMidway = -1;
    SetInPlaceHook(&TryToOpenMidway);
    Result<UpdateOutcome> outcome = UpdateFile(path, EveryOldValueMadeNew);
    SetInPlaceHook(nullptr);
    ASSERT_TRUE(outcome.ok()) << outcome.error().message;
    EXPECT_EQ(g_openedMidway, 1) << "0: opened; 1: made to wait";
    EXPECT_EQ(dir.read("zaq.ini").find("=old"), std::string::npos);
}

// A writer that had the old file open writes it after the rename: its change is folded into
// the new file by a write in place, which nobody may open midway either.
TEST(UpdateFile, NoOtherProgramOpensTheNewFileWhileALateChangeIsFoldedIn) {
    TempDir dir;
    if (!LeasesWorkIn(dir)) {
        GTEST_SKIP() << "no leases on the file system of " << dir.path();
    }
    const std::string path = dir.write("zaq.ini", ManyOldKeys());
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t late = Spawn([&] {
        const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
        (void)!write(ready[1], "x", 1);
        struct stat now {};
        for (int i = 0; i < 10000 && stat(path.c_str(), &now) == 0 && now.st_ino == before.st_ino;
             ++i) {
            std::this_thread::sleep_for(1ms);
        }
        (void)!write(fd, "LATE=1\n", 7);
        close(fd);
        return now.st_ino != before.st_ino ? 0 : 1;
    });
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    close(ready[1]);
    g_blockedPath = path;
    g_openedMidway = -1;
    SetInPlaceHook(&TryToOpenMidway);
    Result<UpdateOutcome> outcome = UpdateFile(path, EveryOldValueMadeNew);
    SetInPlaceHook(nullptr);
    ASSERT_EQ(Wait(late), 0);
    ASSERT_TRUE(outcome.ok()) << outcome.error().message;
    const std::string now = dir.read("zaq.ini");
    EXPECT_EQ(now.find("=old"), std::string::npos);
    EXPECT_NE(now.find("LATE=1\n"), std::string::npos);
    EXPECT_EQ(g_openedMidway, 1) << "0: opened; 1: made to wait";
}

// A time ahead of the clock (a clock set back, a file from a share) says nothing of how long
// a writer has left the file alone.
TEST(UpdateFile, AWriteInPlaceGoesAheadWhenTheFilesTimeIsAheadOfTheClock) {
    TempDir dir;
    const std::string path = dir.write("zaq.ini", "COUNT=0\n");
    ASSERT_EQ(link(path.c_str(), dir.file("second link").c_str()), 0);
    timespec times[2] = {};
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec += 60;
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    // A program that keeps the file open for writing and writes nothing.
    const int idle = open(path.c_str(), O_WRONLY);
    ASSERT_GE(idle, 0);
    Result<UpdateOutcome> outcome = UpdateFile(path, Increment("COUNT"));
    close(idle);
    ASSERT_TRUE(outcome.ok()) << outcome.error().message;
    EXPECT_EQ(dir.read("zaq.ini"), "COUNT=1\n");
}

TEST(UpdateFile, AFileThatNeverStaysStillGivesUpWithinTheBoundAndLosesNothing) {
    TempDir dir;
    const std::string path = dir.write("zaq.ini", "COUNT=0\n");
    int stop[2];
    ASSERT_EQ(pipe(stop), 0);
    fcntl(stop[0], F_SETFL, O_NONBLOCK);
    const pid_t peer = Spawn([&] {
        // Stops by itself well after the bound, so that an update without one ends too late.
        const auto end = std::chrono::steady_clock::now() + 30s;
        char byte = 0;
        for (int i = 0; read(stop[0], &byte, 1) < 0 && std::chrono::steady_clock::now() < end;
             ++i) {
            AppendLine(path, "LINE" + std::to_string(i) + "\n");
        }
        return 0;
    });
    // From the peer's first line on: before it, the file is still and the update is due.
    while (std::filesystem::file_size(path) == std::strlen("COUNT=0\n")) {
        std::this_thread::sleep_for(1ms);
    }
    const auto started = std::chrono::steady_clock::now();
    Result<UpdateOutcome> outcome = UpdateFile(path, Increment("COUNT"));
    const auto took = std::chrono::steady_clock::now() - started;
    (void)!write(stop[1], "x", 1);
    ASSERT_EQ(Wait(peer), 0);
    EXPECT_LT(took, 20s);
    std::vector<std::string> lines = Lines(dir.read("zaq.ini"));
    ASSERT_FALSE(lines.empty());
    // A peer held up by a busy machine can leave the file still for a moment; the update may
    // then go through, and must lose nothing either way.
    if (outcome.ok()) {
        EXPECT_EQ(lines.front(), "COUNT=1");
    } else {
        EXPECT_NE(outcome.error().message.find(path), std::string::npos);
        EXPECT_NE(outcome.error().message.find("другая программа"), std::string::npos);
        EXPECT_EQ(lines.front(), "COUNT=0");
    }
    for (std::size_t i = 1; i < lines.size(); ++i) {
        ASSERT_EQ(lines[i], "LINE" + std::to_string(i - 1));
    }
}

TEST(UpdateFile, AFileBeyondTheBoundAndAnExhaustedMemoryGiveErrors) {
    TempDir dir;
    const std::string path = dir.write("zaq.ini", "");
    ASSERT_EQ(truncate(path.c_str(), std::int64_t{5} << 30), 0);  // sparse
    bool called = false;
    Result<UpdateOutcome> large = UpdateFile(path, [&](std::string) {
        called = true;
        return Result<std::string>(std::string());
    });
    ASSERT_FALSE(large.ok());
    EXPECT_FALSE(called);
    EXPECT_NE(large.error().message.find(path), std::string::npos);
    EXPECT_NE(large.error().message.find("слишком велик"), std::string::npos);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, std::int64_t{5} << 30);

    const std::string small = dir.write("small.ini", "x");
    Result<UpdateOutcome> exhausted =
        UpdateFile(small, [](std::string) -> Result<std::string> { throw std::bad_alloc(); });
    ASSERT_FALSE(exhausted.ok());
    EXPECT_NE(exhausted.error().message.find(small), std::string::npos);
    EXPECT_EQ(dir.read("small.ini"), "x");
}

TEST(UpdateFile, StaleTemporariesOfThisFileAreRemovedAndStrangersFilesLeft) {
    TempDir dir;
    const std::string path = dir.write("zaq.ini", "old");
    dir.write(".zaq.ini.zaqsave-AbC123", std::string(100000, 'x'));  // a killed save's
    const std::vector<std::string> strangers{".zaq.ini.zaqsave-AbC12", ".zaq.ini.zaqsave-AbC1234",
                                             ".zaq.ini.AbC123",        ".other.ini.zaqsave-AbC123",
                                             "zaq.ini.zaqsave-AbC123", ".zaq.ini.zaqsave-AbC12-"};
    for (const std::string& name : strangers) {
        dir.write(name, "theirs");
    }
    ASSERT_EQ(mkdir(dir.file(".zaq.ini.zaqsave-Dir123").c_str(), 0700), 0);
    // One that a save still holds is that save's.
    const int live = open(dir.write(".zaq.ini.zaqsave-Live12", "busy").c_str(), O_RDONLY);
    ASSERT_EQ(flock(live, LOCK_EX), 0);
    ASSERT_TRUE(UpdateFile(path, [](std::string) { return Result<std::string>("new"); }).ok());
    close(live);
    std::vector<std::string> expected = strangers;
    expected.push_back(".zaq.ini.zaqsave-Dir123");
    expected.push_back(".zaq.ini.zaqsave-Live12");
    expected.push_back("zaq.ini");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(dir.path()), expected);
    EXPECT_EQ(dir.read("zaq.ini"), "new");
}

// Whom the file belongs to and what may be done with it.
struct Protections {
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0;
    std::string acl;
    std::string attribute;
    bool operator==(const Protections&) const = default;
};

std::string Attribute(const std::string& path, const char* name) {
    char value[4096];
    const ssize_t n = getxattr(path.c_str(), name, value, sizeof value);
    return n < 0 ? std::string("<none: ") + std::strerror(errno) + ">"
                 : std::string(value, static_cast<std::size_t>(n));
}

Protections ProtectionsOf(const std::string& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return {info.st_uid, info.st_gid, info.st_mode & 07777,
            Attribute(path, "system.posix_acl_access"), Attribute(path, "user.zaq")};
}

// An access ACL in the kernel's xattr form: owner rw, user `named` rw, group r, mask rw,
// others nothing.
std::string AclGranting(uid_t named) {
    std::string acl;
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            acl.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
        }
    };
    auto entry = [&](std::uint16_t tag, std::uint16_t perm, std::uint32_t id) {
        acl.push_back(static_cast<char>(tag & 0xff));
        acl.push_back(static_cast<char>(tag >> 8));
        acl.push_back(static_cast<char>(perm & 0xff));
        acl.push_back(static_cast<char>(perm >> 8));
        put32(id);
    };
    put32(2);                     // version
    entry(0x01, 6, 0xffffffffu);  // user::rw-
    entry(0x02, 6, named);        // user:named:rw-
    entry(0x04, 4, 0xffffffffu);  // group::r--
    entry(0x10, 6, 0xffffffffu);  // mask::rw-
    entry(0x20, 0, 0xffffffffu);  // other::---
    return acl;
}

// Empty when the file system takes user attributes and ACLs, else why not.
std::string AttributesUnsupported(const std::string& path) {
    if (setxattr(path.c_str(), "user.zaq", "probe", 5, 0) != 0) {
        return std::string("user extended attributes: ") + std::strerror(errno);
    }
    const std::string acl = AclGranting(12345);
    if (setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
        return std::string("POSIX ACLs: ") + std::strerror(errno);
    }
    removexattr(path.c_str(), "system.posix_acl_access");
    removexattr(path.c_str(), "user.zaq");
    return "";
}

Result<UpdateOutcome> Rewrite(const std::string& path, const char* bytes) {
    return UpdateFile(path, [bytes](std::string) { return Result<std::string>(bytes); });
}

std::string SaveOutcome(const std::string& path, const char* bytes) {
    Result<UpdateOutcome> outcome = Rewrite(path, bytes);
    return outcome.ok() ? "saved" : outcome.error().message;
}

// Root saves a file of another user; the unprivileged user saves its own.
class AReplacedFile : public ::testing::TestWithParam<bool> {};

TEST_P(AReplacedFile, KeepsItsOwnerGroupModeAclAndAttributes) {
    const bool asRoot = GetParam();
    if (asRoot && !test::CanMakeFilesOfAnotherUser()) {
        GTEST_SKIP() << "saving another user's file needs root";
    }
    TempDir dir;
    const std::string path = dir.write("zaq.ini", "old");
    if (std::string why = AttributesUnsupported(path); !why.empty()) {
        GTEST_SKIP() << "the file system of " << dir.path() << " lacks " << why;
    }
    test::GiveToUnprivileged(dir.path());
    test::GiveToUnprivileged(path);
    const std::string acl = AclGranting(12345);
    ASSERT_EQ(setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0);
    ASSERT_EQ(setxattr(path.c_str(), "user.zaq", "kept", 4, 0), 0);
    const Protections before = ProtectionsOf(path);
    ASSERT_EQ(before.mode, 0660u);
    struct stat old {};
    ASSERT_EQ(stat(path.c_str(), &old), 0);

    const std::string result =
        asRoot ? SaveOutcome(path, "new")
               : test::RunUnprivileged([&] { return SaveOutcome(path, "new"); }).value_or("?");
    EXPECT_EQ(result, "saved");
    EXPECT_EQ(dir.read("zaq.ini"), "new");
    EXPECT_EQ(ProtectionsOf(path), before);
    struct stat now {};
    ASSERT_EQ(stat(path.c_str(), &now), 0);
    EXPECT_NE(now.st_ino, old.st_ino) << "expected a new file renamed into place";
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"zaq.ini"});
}

INSTANTIATE_TEST_SUITE_P(UpdateFile, AReplacedFile, ::testing::Values(true, false),
                         [](const auto& test) {
                             return std::string(test.param ? "SavedByRoot" : "SavedByItsOwner");
                         });

TEST(UpdateFile, ANewFileGetsNoAccessFromTheDirectorysDefaultAcl) {
    TempDir dir;
    const std::string path = dir.write("zaq.ini", "old");
    if (std::string why = AttributesUnsupported(path); !why.empty()) {
        GTEST_SKIP() << "the file system of " << dir.path() << " lacks " << why;
    }
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    const Protections before = ProtectionsOf(path);
    const std::string acl = AclGranting(12345);
    ASSERT_EQ(setxattr(dir.path().c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0),
              0);
    ASSERT_TRUE(Rewrite(path, "new").ok());
    EXPECT_EQ(dir.read("zaq.ini"), "new");
    EXPECT_EQ(ProtectionsOf(path), before);
}

// A file the unprivileged user may not write, in a directory it may write.
struct Forbidden {
    const char* name;
    bool ownedByAnother;
    mode_t mode;
};

class AFileTheProcessMayNotWrite : public ::testing::TestWithParam<Forbidden> {};

TEST_P(AFileTheProcessMayNotWrite, IsRefusedAndLeftByteForByte) {
    if (GetParam().ownedByAnother && !test::CanMakeFilesOfAnotherUser()) {
        GTEST_SKIP() << "making another user's file needs root";
    }
    TempDir dir;
    const std::string path = dir.write("zaq.ini", "[DATABASE]\r\nODBC=ZAQ\r\n");
    test::GiveToUnprivileged(dir.path());
    if (!GetParam().ownedByAnother) {
        test::GiveToUnprivileged(path);
    }
    ASSERT_EQ(chmod(path.c_str(), GetParam().mode), 0);
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);

    const std::optional<std::string> result = test::RunUnprivileged([&] {
        const std::string text = SaveOutcome(path, "changed");
        return text + "|" + (OverwriteFile(path, "changed").ok() ? "saved" : "refused");
    });
    ASSERT_TRUE(result.has_value());
    EXPECT_NE(result->find(path), std::string::npos) << *result;
    // glibc's Russian words for EACCES: the message around them is Russian.
    EXPECT_NE(result->find("Отказано в доступе"), std::string::npos) << *result;
    EXPECT_TRUE(result->ends_with("|refused")) << *result;
    EXPECT_EQ(dir.read("zaq.ini"), "[DATABASE]\r\nODBC=ZAQ\r\n");
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"zaq.ini"});
}

INSTANTIATE_TEST_SUITE_P(UpdateFile, AFileTheProcessMayNotWrite,
                         ::testing::Values(Forbidden{"ReadOnly", false, 0444},
                                           Forbidden{"AnotherUsers", true, 0644}),
                         [](const auto& test) { return std::string(test.param.name); });

// The unprivileged user may write the file but a new file could not be put in its place.
struct NoNewFile {
    const char* name;
    bool ownedByAnother;  // a new file would be the saver's
    bool directoryReadOnly;
};

class AFileThatCannotBeReplaced : public ::testing::TestWithParam<NoNewFile> {};

TEST_P(AFileThatCannotBeReplaced, IsWrittenInPlace) {
    if (GetParam().ownedByAnother && !test::CanMakeFilesOfAnotherUser()) {
        GTEST_SKIP() << "making another user's file needs root";
    }
    TempDir dir;
    const std::string path = dir.write("zaq.ini", "a longer old text");
    test::GiveToUnprivileged(dir.path());
    if (!GetParam().ownedByAnother) {
        test::GiveToUnprivileged(path);
    }
    ASSERT_EQ(chmod(path.c_str(), GetParam().ownedByAnother ? 0666 : 0640), 0);
    if (GetParam().directoryReadOnly) {
        ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
    }
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    const std::optional<std::string> result =
        test::RunUnprivileged([&] { return SaveOutcome(path, "new"); });
    EXPECT_EQ(result.value_or("?"), "saved");
    EXPECT_EQ(dir.read("zaq.ini"), "new");
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"zaq.ini"});
}

INSTANTIATE_TEST_SUITE_P(UpdateFile, AFileThatCannotBeReplaced,
                         ::testing::Values(NoNewFile{"OwnedByAnotherUser", true, false},
                                           NoNewFile{"InAReadOnlyDirectory", false, true}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(UpdateFile, AFailedWriteInPlaceLeavesTheOldBytes) {
    TempDir dir;
    const std::string path = dir.write("zaq.ini", "old");
    ASSERT_EQ(link(path.c_str(), dir.file("link").c_str()), 0);  // so it is written in place
    const Result<UpdateOutcome> outcome = [&] {
        test::FileSizeLimit limit(4096);
        EXPECT_TRUE(limit.holds());
        return UpdateFile(
            path, [](std::string) { return Result<std::string>(std::string(100000, 'x')); });
    }();
    ASSERT_FALSE(outcome.ok());
    EXPECT_NE(outcome.error().message.find(path), std::string::npos);
    EXPECT_EQ(dir.read("zaq.ini"), "old");
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"link", "zaq.ini"}));
}

// Root saves a file of another user; the unprivileged user saves its own.
TEST_P(AReplacedFile, KeepsTheSetgidBitOfItsMode) {
    const bool asRoot = GetParam();
    TempDir dir;
    const std::string path = dir.write("zaq.ini", "old");
    test::GiveToUnprivileged(dir.path());
    test::GiveToUnprivileged(path);
    ASSERT_EQ(chmod(path.c_str(), 02660), 0);
    struct stat old {};
    ASSERT_EQ(stat(path.c_str(), &old), 0);
    ASSERT_EQ(old.st_mode & 07777, 02660u);

    const std::string result =
        asRoot ? SaveOutcome(path, "new")
               : test::RunUnprivileged([&] { return SaveOutcome(path, "new"); }).value_or("?");
    EXPECT_EQ(result, "saved");
    EXPECT_EQ(dir.read("zaq.ini"), "new");
    struct stat now {};
    ASSERT_EQ(stat(path.c_str(), &now), 0);
    EXPECT_NE(now.st_ino, old.st_ino) << "expected a new file renamed into place";
    EXPECT_EQ(now.st_mode & 07777, 02660u);
    EXPECT_EQ(now.st_gid, old.st_gid);
}

// A text of about 200 kB, so that a write in place takes several pieces; a higher number
// gives a shorter text, which leaves the old one's tail to be cut.
std::string LongVersion(int number) {
    std::string text = "VERSION=" + std::to_string(number) + "\n";
    for (int i = 0; i < 12000 - number * 1000; ++i) {
        text += "[SECTION" + std::to_string(i) + "]\nKEY=" + std::to_string(number) + "\n";
    }
    return text;
}

// Where this user's records of writes in place go, for the scope of a test.
class JournalDirectory {
public:
    JournalDirectory() : m_env("XDG_STATE_HOME", m_dir.path().c_str()) {}
    std::vector<std::string> Records() const {
        const std::string zaq = m_dir.file("zaq");
        return std::filesystem::exists(zaq) ? Names(zaq) : std::vector<std::string>();
    }
    const std::string& path() const { return m_dir.path(); }

private:
    TempDir m_dir;
    test::ScopedEnv m_env;
};

struct Kill {
    const char* name;
    InPlaceStep step;
    int occurrence;  // which time the step comes
    bool nextIsASave;
    bool completed;  // else undone: not a byte was written
};

class AWriteInPlaceKilledMidway : public ::testing::TestWithParam<Kill> {};

InPlaceStep g_killAt = InPlaceStep::Recorded;
int g_killIn = 0;

void KillAtTheChosenStep(InPlaceStep step) {
    if (step == g_killAt && --g_killIn == 0) {
        raise(SIGKILL);
    }
}

TEST_P(AWriteInPlaceKilledMidway, IsCompletedByTheNextStartOrSave) {
    const JournalDirectory journals;
    TempDir dir;
    const std::string path = dir.write("zaq.ini", LongVersion(0));
    ASSERT_EQ(link(path.c_str(), dir.file("second link").c_str()), 0);  // so: in place
    const pid_t saver = Spawn([&] {
        g_killAt = GetParam().step;
        g_killIn = GetParam().occurrence;
        SetInPlaceHook(&KillAtTheChosenStep);
        (void)UpdateFile(path, [](std::string) { return Result<std::string>(LongVersion(1)); });
        return 0;
    });
    int status = 0;
    ASSERT_EQ(waitpid(saver, &status, 0), saver);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the save was not killed";
    ASSERT_EQ(journals.Records().size(), 1u);
    // It holds the file's bytes, passwords among them: for this user's eyes only.
    struct stat record {};
    struct stat records {};
    ASSERT_EQ(stat((journals.path() + "/zaq/" + journals.Records()[0]).c_str(), &record), 0);
    ASSERT_EQ(stat((journals.path() + "/zaq").c_str(), &records), 0);
    EXPECT_EQ(record.st_mode & 07777, 0600u);
    EXPECT_EQ(records.st_mode & 07777, 0700u);
    const std::string left = dir.read("zaq.ini");
    const std::string expected = GetParam().completed ? LongVersion(1) : LongVersion(0);
    if (GetParam().step == InPlaceStep::PieceWritten || GetParam().step == InPlaceStep::Written) {
        EXPECT_FALSE(left == LongVersion(0) || left == LongVersion(1)) << "the kill came too late";
    }
    if (GetParam().nextIsASave) {
        Result<UpdateOutcome> saved = UpdateFile(
            path, [](std::string current) { return Result<std::string>(current + "NEXT=1\n"); });
        ASSERT_TRUE(saved.ok()) << saved.error().message;
        EXPECT_TRUE(dir.read("zaq.ini") == expected + "NEXT=1\n");
    } else {
        Result<std::optional<std::string>> read = ReadSettledFile(path);
        ASSERT_TRUE(read.ok()) << read.error().message;
        ASSERT_TRUE(read->has_value());
        EXPECT_TRUE(**read == expected);
        EXPECT_TRUE(dir.read("zaq.ini") == expected);
    }
    EXPECT_TRUE(dir.read("second link") == dir.read("zaq.ini"));
    EXPECT_TRUE(journals.Records().empty());
}

INSTANTIATE_TEST_SUITE_P(
    UpdateFile, AWriteInPlaceKilledMidway,
    ::testing::Values(
        Kill{"BeforeTheFirstByte", InPlaceStep::Recorded, 1, false, false},
        Kill{"WithAPieceOfTheNewTextWritten", InPlaceStep::PieceWritten, 1, false, true},
        Kill{"WithTwoPiecesOfTheNewTextWritten", InPlaceStep::PieceWritten, 2, true, true},
        Kill{"WithTheNewTextBeforeTheOldTail", InPlaceStep::Written, 1, true, true},
        Kill{"AfterTheCut", InPlaceStep::Cut, 1, false, true}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(UpdateFile, ARecordOfAWriteInPlaceIsDroppedWhenAnotherProgramWroteTheFileSince) {
    const JournalDirectory journals;
    TempDir dir;
    const std::string path = dir.write("zaq.ini", LongVersion(0));
    ASSERT_EQ(link(path.c_str(), dir.file("second link").c_str()), 0);
    const pid_t saver = Spawn([&] {
        g_killAt = InPlaceStep::PieceWritten;
        g_killIn = 1;
        SetInPlaceHook(&KillAtTheChosenStep);
        (void)UpdateFile(path, [](std::string) { return Result<std::string>(LongVersion(1)); });
        return 0;
    });
    ASSERT_EQ(Wait(saver), -1);
    ASSERT_EQ(journals.Records().size(), 1u);
    // ZAQ writes its own text over the half-written one, taking no lock.
    {
        const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
        ASSERT_EQ(write(fd, "[ZAQ]\nOWN=1\n", 12), 12);
        close(fd);
    }
    Result<std::optional<std::string>> read = ReadSettledFile(path);
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_EQ(read->value_or("?"), "[ZAQ]\nOWN=1\n");
    EXPECT_EQ(dir.read("zaq.ini"), "[ZAQ]\nOWN=1\n");
    EXPECT_TRUE(journals.Records().empty());
}

// Leaves the file as a save killed after its first piece left it, with its record.
void KillASaveMidway(const std::string& path) {
    const pid_t saver = Spawn([&] {
        g_killAt = InPlaceStep::PieceWritten;
        g_killIn = 1;
        SetInPlaceHook(&KillAtTheChosenStep);
        (void)UpdateFile(path, [](std::string) { return Result<std::string>(LongVersion(1)); });
        return 0;
    });
    (void)Wait(saver);
}

// ZAQ may be midway through writing the file over the half-written one, with bytes that still
// look like a blend of the two versions: completing the write then would tear ZAQ's.
TEST(UpdateFile, ARecoveryWritesNothingWhileAnotherProgramIsWritingTheFile) {
    const JournalDirectory journals;
    TempDir dir;
    const std::string path = dir.write("zaq.ini", LongVersion(0));
    ASSERT_EQ(link(path.c_str(), dir.file("second link").c_str()), 0);
    KillASaveMidway(path);
    ASSERT_EQ(journals.Records().size(), 1u);
    const std::string left = dir.read("zaq.ini");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // Keeps the file open and goes on writing its bytes, for longer than a read keeps trying.
    const pid_t peer = Spawn([&] {
        const int fd = open(path.c_str(), O_RDWR);
        (void)!write(ready[1], "x", 1);
        std::string seen(left.size(), '\0');
        const auto end = std::chrono::steady_clock::now() + 4s;
        while (std::chrono::steady_clock::now() < end) {
            if (pread(fd, seen.data(), seen.size(), 0) != static_cast<ssize_t>(seen.size()) ||
                seen != left) {
                return 1;
            }
            (void)!pwrite(fd, left.data(), left.size(), 0);
            std::this_thread::sleep_for(2ms);
        }
        return 0;
    });
    char x = 0;
    ASSERT_EQ(read(ready[0], &x, 1), 1);
    close(ready[0]);
    close(ready[1]);
    Result<std::optional<std::string>> read = ReadSettledFile(path);
    EXPECT_EQ(Wait(peer), 0) << "the recovery wrote while the peer was writing";
    ASSERT_FALSE(read.ok());
    EXPECT_NE(read.error().message.find(path), std::string::npos) << read.error().message;
    EXPECT_TRUE(dir.read("zaq.ini") == left);
    EXPECT_EQ(journals.Records().size(), 1u);
    // Once the peer has gone, the write is completed.
    read = ReadSettledFile(path);
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_TRUE(read->value_or("?") == LongVersion(1));
    EXPECT_TRUE(journals.Records().empty());
}

struct ReadOnlyAfterAKill {
    const char* name;
    bool rewrittenSince;  // by another program, so the record is stale
};

class AFileMadeReadOnlyAfterASaveWasKilled : public ::testing::TestWithParam<ReadOnlyAfterAKill> {};

// A plain read of a file it may not write cannot complete a write in place: one whose
// record is stale reads as it is, one left half written is refused with the record named.
TEST_P(AFileMadeReadOnlyAfterASaveWasKilled, IsReadAsItIsOrRefusedWithTheRecordNamed) {
    const JournalDirectory journals;
    TempDir dir;
    const std::string path = dir.write("zaq.ini", LongVersion(0));
    ASSERT_EQ(link(path.c_str(), dir.file("second link").c_str()), 0);
    test::GiveToUnprivileged(dir.path());
    test::GiveToUnprivileged(path);
    test::GiveToUnprivileged(journals.path());
    const bool rewritten = GetParam().rewrittenSince;
    const std::optional<std::string> result = test::RunUnprivileged([&] {
        KillASaveMidway(path);
        if (rewritten) {
            const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
            (void)!write(fd, "[ZAQ]\nOWN=1\n", 12);
            close(fd);
        }
        if (chmod(path.c_str(), 0444) != 0) {
            return std::string("chmod failed");
        }
        Result<std::optional<std::string>> read = ReadSettledFile(path);
        return read.ok() ? "read:" + read->value_or("?") : "refused:" + read.error().message;
    });
    ASSERT_TRUE(result.has_value());
    if (rewritten) {
        EXPECT_EQ(*result, "read:[ZAQ]\nOWN=1\n");
        EXPECT_TRUE(journals.Records().empty());
    } else {
        EXPECT_TRUE(result->starts_with("refused:")) << result->substr(0, 300);
        EXPECT_NE(result->find(path), std::string::npos) << result->substr(0, 300);
        EXPECT_NE(result->find(journals.path()), std::string::npos) << result->substr(0, 300);
        EXPECT_EQ(journals.Records().size(), 1u);
        EXPECT_FALSE(dir.read("zaq.ini") == LongVersion(0) ||
                     dir.read("zaq.ini") == LongVersion(1));
    }
}

INSTANTIATE_TEST_SUITE_P(UpdateFile, AFileMadeReadOnlyAfterASaveWasKilled,
                         ::testing::Values(ReadOnlyAfterAKill{"RewrittenSince", true},
                                           ReadOnlyAfterAKill{"HalfWritten", false}),
                         [](const auto& test) { return std::string(test.param.name); });

// Another user may make /tmp/zaq-state-<uid> before this one does, and put there what it
// likes under the name of a record.
TEST(UpdateFile, AFifoUnderTheNameOfARecordDoesNotHangARead) {
    const JournalDirectory journals;
    TempDir dir;
    const std::string path = dir.write("zaq.ini", "[DATABASE]\nODBC=ZAQ\n");
    struct stat file {};
    ASSERT_EQ(stat(path.c_str(), &file), 0);
    const std::string records = journals.path() + "/zaq";
    ASSERT_EQ(mkdir(records.c_str(), 0700), 0);
    std::ostringstream name;
    name << records << '/' << std::hex << file.st_dev << '-' << file.st_ino << ".inplace";
    ASSERT_EQ(mkfifo(name.str().c_str(), 0600), 0);
    const pid_t reader = Spawn([&] {
        alarm(10);
        Result<std::optional<std::string>> read = ReadSettledFile(path);
        return read.ok() && read->value_or("?") == "[DATABASE]\nODBC=ZAQ\n" ? 0 : 1;
    });
    EXPECT_EQ(Wait(reader), 0) << "the read hung or failed";
}

struct ForeignRecords {
    const char* name;
    mode_t mode;
    bool ownedByAnother;
    bool behindASymlink;  // the directory's name is a link to it
};

class ARecordInADirectoryOthersMayWrite : public ::testing::TestWithParam<ForeignRecords> {};

// Such a record may have been put there by another user, to have this one write its bytes;
// so may a link planted under the directory's name.
TEST_P(ARecordInADirectoryOthersMayWrite, IsNeverActedOn) {
    if (GetParam().ownedByAnother && !test::CanMakeFilesOfAnotherUser()) {
        GTEST_SKIP() << "making another user's directory needs root";
    }
    const JournalDirectory journals;
    TempDir dir;
    const std::string path = dir.write("zaq.ini", LongVersion(0));
    ASSERT_EQ(link(path.c_str(), dir.file("second link").c_str()), 0);
    KillASaveMidway(path);
    ASSERT_EQ(journals.Records().size(), 1u);
    const std::string left = dir.read("zaq.ini");
    const std::string records = journals.path() + "/zaq";
    ASSERT_EQ(chmod(records.c_str(), GetParam().mode), 0);
    if (GetParam().ownedByAnother) {
        test::GiveToUnprivileged(records);
    }
    if (GetParam().behindASymlink) {
        const std::string elsewhere = journals.path() + "/elsewhere";
        ASSERT_EQ(rename(records.c_str(), elsewhere.c_str()), 0);
        ASSERT_EQ(symlink(elsewhere.c_str(), records.c_str()), 0);
    }
    (void)ReadSettledFile(path);
    EXPECT_TRUE(dir.read("zaq.ini") == left) << "the record was acted on";
    EXPECT_EQ(journals.Records().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(UpdateFile, ARecordInADirectoryOthersMayWrite,
                         ::testing::Values(ForeignRecords{"OpenToOthers", 0777, false, false},
                                           ForeignRecords{"OfAnotherUser", 0700, true, false},
                                           ForeignRecords{"BehindASymlink", 0700, false, true}),
                         [](const auto& test) { return std::string(test.param.name); });

void StopWritesAfterTheFirstPiece(InPlaceStep step) {
    if (step == InPlaceStep::PieceWritten) {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 1;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
}

// A write in place that fails midway and cannot put the old bytes back either leaves a file
// half written: the operator is told where both versions are kept, and the next read
// completes it.
TEST(UpdateFile, AWriteInPlaceThatCannotBeUndoneNamesWhereItsBytesAreKept) {
    const JournalDirectory journals;
    TempDir dir;
    TempDir out;
    const std::string path = dir.write("zaq.ini", LongVersion(0));
    ASSERT_EQ(link(path.c_str(), dir.file("second link").c_str()), 0);
    const std::string message = out.file("message");
    const pid_t saver = Spawn([&] {
        SetInPlaceHook(&StopWritesAfterTheFirstPiece);
        Result<UpdateOutcome> saved =
            UpdateFile(path, [](std::string) { return Result<std::string>(LongVersion(1)); });
        const int fd = open(message.c_str(), O_WRONLY | O_CREAT, 0600);
        const std::string text = saved.ok() ? "saved" : saved.error().message;
        struct rlimit limit {};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_FSIZE, &limit);
        (void)!write(fd, text.data(), text.size());
        close(fd);
        return 0;
    });
    ASSERT_EQ(Wait(saver), 0);
    const std::string said = out.read("message");
    EXPECT_NE(said.find(path), std::string::npos) << said;
    EXPECT_NE(said.find(journals.path()), std::string::npos) << said;
    ASSERT_EQ(journals.Records().size(), 1u);
    Result<std::optional<std::string>> read = ReadSettledFile(path);
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_TRUE(read->value_or("?") == LongVersion(1));
    EXPECT_TRUE(journals.Records().empty());
}

// A limit set by ulimit -f ends a process that writes past it with SIGXFSZ.
TEST(UpdateFile, AWriteInPlacePastTheFileSizeLimitIsRefusedBeforeItStarts) {
    const JournalDirectory journals;
    TempDir dir;
    const std::string path = dir.write("zaq.ini", LongVersion(5));
    ASSERT_EQ(link(path.c_str(), dir.file("second link").c_str()), 0);
    const pid_t saver = Spawn([&] {
        struct rlimit limit {};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = LongVersion(5).size() + 4096;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            return 3;
        }
        Result<UpdateOutcome> saved =
            UpdateFile(path, [](std::string) { return Result<std::string>(LongVersion(0)); });
        return saved.ok() ? 0 : 1;
    });
    EXPECT_EQ(Wait(saver), 1);
    EXPECT_TRUE(dir.read("zaq.ini") == LongVersion(5));
    EXPECT_TRUE(journals.Records().empty());
}

}  // namespace
}  // namespace zaq
