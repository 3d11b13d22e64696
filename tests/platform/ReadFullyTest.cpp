/*
 * Checks reading a requested number of bytes through a descriptor, when single reads may return
 * fewer. A pipe fed by a thread supplies the short reads, a ten-byte file the reads at an offset,
 * and an invalid descriptor the failures. The result is the number of bytes gathered, 0 at the
 * end, or -1 with errno set.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "platform/FileDescriptor.h"
#include "platform/ReadFully.h"
#include "support/TempDir.h"

namespace zaq {
namespace {

TEST(ReadFully, GathersShortReadsUntilTheSizeOrTheEnd) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    FileDescriptor in(ends[0]);
    // A pipe hands over what has been written so far: each write is a short read.
    std::thread writer([out = ends[1]] {
        for (const char* piece : {"ab", "cd", "e"}) {
            EXPECT_EQ(::write(out, piece, std::char_traits<char>::length(piece)),
                      static_cast<ssize_t>(std::char_traits<char>::length(piece)));
            // The pause makes it likely that each piece is read on its own rather than together
            // with the next.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::close(out);
    });
    char buffer[8] = {};
    // Takes "ab" and the "c" of the second piece; "d" stays in the pipe for the next call.
    EXPECT_EQ(ReadFully(in.get(), buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    // Asks for 8 bytes, so it returns only once the writer closes its end.
    EXPECT_EQ(ReadFully(in.get(), buffer, sizeof buffer), 2);
    EXPECT_EQ(std::string(buffer, 2), "de");
    EXPECT_EQ(ReadFully(in.get(), buffer, sizeof buffer), 0);
    writer.join();
}

TEST(ReadFully, AtAnOffsetReadsThereAndLeavesThePositionAlone) {
    test::TempDir dir;
    FileDescriptor fd(::open(dir.write("f", "0123456789").c_str(), O_RDONLY));
    ASSERT_GE(fd.get(), 0);
    ASSERT_EQ(::lseek(fd.get(), 2, SEEK_SET), 2);
    char buffer[16] = {};
    EXPECT_EQ(ReadFullyAt(fd.get(), buffer, 4, 5), 4);
    EXPECT_EQ(std::string(buffer, 4), "5678");
    EXPECT_EQ(ReadFullyAt(fd.get(), buffer, sizeof buffer, 8), 2);
    EXPECT_EQ(std::string(buffer, 2), "89");
    EXPECT_EQ(ReadFullyAt(fd.get(), buffer, sizeof buffer, 10), 0);
    // The position is still 2, where lseek put it.
    EXPECT_EQ(ReadFully(fd.get(), buffer, 1), 1);
    EXPECT_EQ(buffer[0], '2');
}

TEST(ReadFully, AFailedReadIsMinusOneWithErrno) {
    char buffer[4];
    // Cleared so that an EBADF left by an earlier call cannot satisfy the check.
    errno = 0;
    EXPECT_EQ(ReadFully(-1, buffer, sizeof buffer), -1);
    EXPECT_EQ(errno, EBADF);
    errno = 0;
    EXPECT_EQ(ReadFullyAt(-1, buffer, sizeof buffer, 0), -1);
    EXPECT_EQ(errno, EBADF);
}

}  // namespace
}  // namespace zaq
