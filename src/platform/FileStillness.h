#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/FileLease.h"
#include "platform/FileState.h"

namespace zaq {

// How long a save or a read keeps trying while another program goes on changing the file.
inline constexpr std::chrono::seconds kSettleTimeout{3};
// A writer that takes no lock may sit between truncating the file and writing it. Where no
// lease tells whether one has the file open, bytes count as whole only once the file has
// been still for this long.
inline constexpr std::chrono::milliseconds kQuietTime{30};
// A writer that keeps the file open this long without changing it is taken to be done; so
// is one after a version shorter than the file was moments before.
inline constexpr std::chrono::seconds kIdleWriter{1};

// Whether a version of the file that was read whole, with no change while it was read, may
// still be one another program is midway through writing.
enum class Stillness { Still, Moving };

// Judges the versions one read or save sees, in turn.
class StillnessWatch {
public:
    // A size the file had moments before this read began.
    void Saw(std::uint64_t size);

    // lease: how the lease held while the version was read (or checked) went; Held only if
    // no other process tried to open the file meanwhile.
    Stillness Judge(FileLease::State lease, const FileState& state);

    // How long to wait before looking again.
    std::chrono::milliseconds Pause();

private:
    std::optional<FileState> m_seen;
    std::chrono::steady_clock::time_point m_seenSince{};
    std::uint64_t m_largest = 0;
    std::chrono::milliseconds m_pause{1};
};

}  // namespace zaq
