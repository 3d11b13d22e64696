#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Result.h"

namespace zaq {

bool SameFile(const struct stat& a, const struct stat& b);

// What tells one version of a file from another without reading it.
struct FileState {
    struct stat info {};

    bool operator==(const FileState& other) const;
    std::uint64_t size() const { return static_cast<std::uint64_t>(info.st_size); }
};

// How long ago the bytes last changed, by the clock the file system stamps with; negative
// when the file's time is ahead of the clock.
std::chrono::nanoseconds SinceChange(const FileState& state);

// FNV-1a, as a record of a write in place keeps it on disk.
struct ContentHash {
    std::uint64_t value = 14695981039346656037ULL;

    void Add(std::string_view bytes);
};

std::uint64_t HashOf(std::string_view bytes);

// A version of the file as read: its state and the VersionHash of its bytes.
struct Snapshot {
    FileState state;
    std::uint64_t hash = 0;
    // Set when the version was read under a lease nobody broke and every later change of the
    // file is sure to stamp another change time (FreshStamps): the wall clock's offset then.
    std::optional<std::int64_t> freshStamps;
};

// With fd read under a lease just now, whether any change made to the file from now on will
// stamp a change time other than state's: its file system stamps nanoseconds by the clock
// of this machine, whenever the bytes change, and a clock tick has passed since state's
// time. Then the wall clock's offset from the monotonic one, which is the same later unless
// the clock was set meanwhile.
std::optional<std::int64_t> FreshStamps(int fd, const FileState& state);

// The wall clock's offset from the monotonic one, in nanoseconds.
std::optional<std::int64_t> WallClockOffset();

struct Content {
    std::uint64_t hash = 0;
    std::uint64_t length = 0;
};

// The file from its start, in chunks, up to one chunk past limit; with keep, its bytes too.
Result<Content> ReadContent(int fd, const std::string& path, std::uint64_t limit,
                            std::string* keep);

// All of bytes at offset, going on after an interrupted or short write; false with errno.
bool WriteAllAt(int fd, std::string_view bytes, off_t offset);

}  // namespace zaq
