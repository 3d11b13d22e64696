#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/FileStillness.h"
#include "platform/Result.h"

namespace zaq {

// Where the bytes of a read go: start(size) comes before the first piece of every attempt,
// so that what an attempt that was not used handed over can be dropped.
struct ReadSink {
    std::function<void(std::uint64_t size)> start;
    std::function<void(std::string_view piece)> take;
};

// The lease a read through fd can hold: a write lease where fd itself is open for writing
// (a read lease is never granted then).
int LeaseTypeFor(int fd);

// One read of the whole file through fd under a lease: its version when it was read whole,
// unchanged meanwhile and, by watch, still; none when it has to be read again.
Result<std::optional<Snapshot>> ReadVersion(int fd, const std::string& path, StillnessWatch& watch,
                                            const ReadSink& sink);

}  // namespace zaq
