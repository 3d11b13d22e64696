#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zaq {

// A hash of a version's bytes, to tell whether a later look finds the same ones. It is only
// ever compared within one process, never stored, so it is free to be fast: four lanes of
// eight bytes at a time, where a byte at a time cost a save of a large file more than its
// disk. Pieces may be handed over at any boundary: the same bytes give the same value.
class VersionHash {
public:
    void Add(std::string_view bytes);
    std::uint64_t value() const;

private:
    void Stripe(const unsigned char* stripe);

    std::uint64_t m_lanes[4] = {0x60ea27eeadc0b5d6ULL, 0xc2b2ae3d27d4eb4fULL, 0ULL,
                                0x61c8864e7a143579ULL};
    unsigned char m_tail[32] = {};
    std::size_t m_tailSize = 0;
    std::uint64_t m_length = 0;
};

std::uint64_t VersionHashOf(std::string_view bytes);

}  // namespace zaq
