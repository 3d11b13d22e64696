#include "platform/FileStillness.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

namespace zaq {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How long a size seen by this process counts as "moments before".
constexpr auto kRecent = 2s;

// The largest size each file had lately, by device and inode, as this process saw it: a
// read shorter than that may be one of a file cut by a writer that has not written yet.
class RecentSizes {
public:
    void Saw(const struct stat& info, std::uint64_t size) {
        const std::lock_guard<std::mutex> guard(m_mutex);
        const auto now = Clock::now();
        std::erase_if(m_sizes,
                      [&](const auto& entry) { return now - entry.second.second > kRecent; });
        auto& seen = m_sizes[{info.st_dev, info.st_ino}];
        if (size >= seen.first || now - seen.second > kRecent) {
            seen = {size, now};
        }
    }

    std::uint64_t Largest(const struct stat& info) {
        const std::lock_guard<std::mutex> guard(m_mutex);
        const auto found = m_sizes.find({info.st_dev, info.st_ino});
        if (found == m_sizes.end() || Clock::now() - found->second.second > kRecent) {
            return 0;
        }
        return found->second.first;
    }

private:
    std::mutex m_mutex;
    std::map<std::pair<dev_t, ino_t>, std::pair<std::uint64_t, Clock::time_point>> m_sizes;
};

RecentSizes& Recent() {
    static RecentSizes sizes;
    return sizes;
}

}  // namespace

void StillnessWatch::Saw(std::uint64_t size) {
    m_largest = std::max(m_largest, size);
}

Stillness StillnessWatch::Judge(FileLease::State lease, const FileState& state) {
    const auto now = Clock::now();
    const bool shrunk = state.size() < std::max(m_largest, Recent().Largest(state.info));
    Saw(state.size());
    if (!m_seen || !(*m_seen == state)) {
        m_seen = state;
        m_seenSince = now;
    }
    const bool held = lease == FileLease::State::Held;
    Stillness verdict = Stillness::Moving;
    if (held && !shrunk) {
        // Nobody had the file open for writing, and nobody opened it while it was read.
        verdict = Stillness::Still;
    } else {
        // A writer has the file open, or it cannot be told, or the file is shorter than it was
        // moments before (cut by a writer that has not written yet?): it has to stay still.
        const auto needed = lease == FileLease::State::Refused || (shrunk && !held)
                                ? std::chrono::nanoseconds(kIdleWriter)
                                : std::chrono::nanoseconds(kQuietTime);
        // The file system stamps times by a coarse clock, late by up to tens of milliseconds:
        // a recent time says little, one that old says the file has long been left alone. A
        // time ahead of the clock says nothing.
        const auto since = SinceChange(state);
        if (since >= std::max<std::chrono::nanoseconds>(needed, kIdleWriter) ||
            now - m_seenSince >= needed) {
            verdict = Stillness::Still;
        }
    }
    if (verdict == Stillness::Still) {
        Recent().Saw(state.info, state.size());
    }
    return verdict;
}

std::chrono::milliseconds StillnessWatch::Pause() {
    const auto pause = m_pause;
    m_pause = std::min<std::chrono::milliseconds>(m_pause * 2, 8ms);
    return pause;
}

}  // namespace zaq
