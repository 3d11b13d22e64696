#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/SettledFile.h"
#include "support/TempDir.h"
#include "support/Unprivileged.h"

namespace zaq {
namespace {

using namespace std::chrono_literals;
using test::TempDir;

std::string Version(int number) {
    std::string text = "VERSION=" + std::to_string(number) + "\n";
    for (int i = 0; i < 2000; ++i) {
        text += "[SECTION" + std::to_string(i) + "]\nKEY=" + std::to_string(number) + "\n";
    }
    return text;
}

bool IsWholeVersion(const std::string& text) {
    return text.starts_with("VERSION=") &&
           text == Version(std::atoi(text.c_str() + std::strlen("VERSION=")));
}

struct Peer {
    pid_t pid;
    int running;  // reads as the end of the file once the peer is done
};

// As ZAQ's profile functions write: truncate, then the text in pieces, no lock; here with a
// pause after the truncation and between the pieces, as a busy machine makes, and one after
// each version longer than a reader without a lease waits for the file to stay still.
Peer StartRewritingInPlace(const std::string& path, int versions) {
    int channel[2];
    if (pipe(channel) != 0) {
        return {-1, -1};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(channel[0]);
        for (int k = 1; k <= versions; ++k) {
            const std::string text = Version(k);
            const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
            std::this_thread::sleep_for(2ms);
            for (std::size_t at = 0; at < text.size(); at += text.size() / 3 + 1) {
                (void)!write(fd, text.data() + at, std::min(text.size() - at, text.size() / 3 + 1));
                std::this_thread::sleep_for(1ms);
            }
            close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(35 + k % 10));
        }
        _exit(0);
    }
    close(channel[1]);
    fcntl(channel[0], F_SETFL, O_NONBLOCK);
    return {pid, channel[0]};
}

// "torn reads/reads", or the first error.
std::string ReadWhileThePeerWrites(const std::string& path, const Peer& peer) {
    int reads = 0;
    int torn = 0;
    char byte = 0;
    while (read(peer.running, &byte, 1) < 0) {
        Result<std::optional<std::string>> read = ReadSettledFile(path);
        if (!read) {
            return read.error().message;
        }
        ++reads;
        torn += IsWholeVersion(read->value_or("")) ? 0 : 1;
    }
    return std::to_string(torn) + "/" + std::to_string(reads);
}

// Read by the file's owner, who can take leases on it, and by another user, who cannot and
// has to wait for the file to stay still.
class AFileAPeerRewritesInPlace : public ::testing::TestWithParam<bool> {};

TEST_P(AFileAPeerRewritesInPlace, IsNeverReadHalfWritten) {
    const bool byAnotherUser = GetParam();
    TempDir dir;
    const std::string path = dir.write("zaq.ini", Version(0));
    chmod(dir.path().c_str(), 0755);
    chmod(path.c_str(), 0644);
    const Peer peer = StartRewritingInPlace(path, 60);
    ASSERT_GT(peer.pid, 0);
    const std::string result = byAnotherUser ? test::RunUnprivileged([&] {
                                                   return ReadWhileThePeerWrites(path, peer);
                                               }).value_or("?")
                                             : ReadWhileThePeerWrites(path, peer);
    waitpid(peer.pid, nullptr, 0);
    close(peer.running);
    ASSERT_TRUE(result.starts_with("0/")) << result;
    EXPECT_GT(std::atoi(result.c_str() + 2), 10) << result;
}

INSTANTIATE_TEST_SUITE_P(ReadSettledFile, AFileAPeerRewritesInPlace, ::testing::Values(false, true),
                         [](const auto& test) {
                             return std::string(test.param ? "ByAnotherUser" : "ByItsOwner");
                         });

TEST(ReadSettledFile, GivesNothingForAMissingFileAndAnErrorForADirectory) {
    TempDir dir;
    Result<std::optional<std::string>> missing = ReadSettledFile(dir.file("zaq.ini"));
    ASSERT_TRUE(missing.ok()) << missing.error().message;
    EXPECT_FALSE(missing->has_value());
    Result<std::optional<std::string>> directory = ReadSettledFile(dir.path());
    ASSERT_FALSE(directory.ok());
    EXPECT_NE(directory.error().message.find(dir.path()), std::string::npos);
}

}  // namespace
}  // namespace zaq
