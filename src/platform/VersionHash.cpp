/*
 * Hashes a byte stream handed over in pieces. Add feeds whole 32-byte stripes to four lanes and
 * keeps the remainder in a tail, which holds fewer than 32 bytes between calls. value() folds
 * lanes, length and tail into one word without changing them, so more bytes may be added after it.
 */
#include "platform/VersionHash.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace zaq {
namespace {

constexpr std::uint64_t kPrime1 = 0x9e3779b185ebca87ULL;
constexpr std::uint64_t kPrime2 = 0xc2b2ae3d27d4eb4fULL;
constexpr std::uint64_t kPrime3 = 0x165667b19e3779f9ULL;
constexpr std::uint64_t kPrime4 = 0x85ebca77c2b2ae63ULL;

// Copying allows any alignment. The bytes are taken in the machine's own order, so the hash
// differs between little-endian and big-endian machines.
std::uint64_t Word(const unsigned char* at) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    return word;
}

std::uint64_t Round(std::uint64_t lane, std::uint64_t word) {
    return std::rotl(lane + word * kPrime2, 31) * kPrime1;
}

// Spreads every bit of value over the whole word.
std::uint64_t Avalanche(std::uint64_t value) {
    value ^= value >> 33;
    value *= kPrime2;
    value ^= value >> 29;
    value *= kPrime3;
    value ^= value >> 32;
    return value;
}

}  // namespace

void VersionHash::Stripe(const unsigned char* stripe) {
    for (int lane = 0; lane < 4; ++lane) {
        m_lanes[lane] = Round(m_lanes[lane], Word(stripe + 8 * lane));
    }
}

void VersionHash::Add(std::string_view bytes) {
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t left = bytes.size();
    m_length += left;
    // The kept tail is completed first, so stripes lie at the same stream positions however the
    // input was cut. With 20 bytes kept and 50 coming, 12 fill the tail, 32 are hashed in place
    // and 6 are kept.
    if (m_tailSize > 0) {
        const std::size_t take = std::min(left, sizeof m_tail - m_tailSize);
        std::memcpy(m_tail + m_tailSize, at, take);
        m_tailSize += take;
        at += take;
        left -= take;
        if (m_tailSize < sizeof m_tail) {
            return;
        }
        Stripe(m_tail);
        m_tailSize = 0;
    }
    for (; left >= sizeof m_tail; at += sizeof m_tail, left -= sizeof m_tail) {
        Stripe(at);
    }
    std::memcpy(m_tail, at, left);
    m_tailSize = left;
}

std::uint64_t VersionHash::value() const {
    std::uint64_t value = std::rotl(m_lanes[0], 1) + std::rotl(m_lanes[1], 7) +
                          std::rotl(m_lanes[2], 12) + std::rotl(m_lanes[3], 18);
    for (const std::uint64_t lane : m_lanes) {
        value = (value ^ Round(0, lane)) * kPrime1 + kPrime4;
    }
    value += m_length;
    std::size_t i = 0;
    // A tail of 21 bytes goes in as two words and then five single bytes.
    for (; i + 8 <= m_tailSize; i += 8) {
        value = std::rotl(value ^ Round(0, Word(m_tail + i)), 27) * kPrime1 + kPrime4;
    }
    for (; i < m_tailSize; ++i) {
        value = std::rotl(value ^ (m_tail[i] * kPrime1), 11) * kPrime2;
    }
    return Avalanche(value);
}

std::uint64_t VersionHashOf(std::string_view bytes) {
    VersionHash hash;
    hash.Add(bytes);
    return hash.value();
}

}  // namespace zaq
