#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace zaq {

// A NUL-terminated cp1251 field of N bytes, as ZAQ keeps it: at most N - 1 bytes of text;
// longer input is cut. Compared byte by byte, with regard to case.
template <std::size_t N>
class FixedText {
public:
    static constexpr std::size_t kCapacity = N - 1;

    FixedText() = default;
    FixedText(std::string_view text) { assign(text); }

    // Cuts at the capacity and at an embedded NUL, as a C string copy would.
    void assign(std::string_view text) {
        std::size_t length = std::min(text.size(), kCapacity);
        // An empty view may have no data at all, which memchr and memcpy must never see.
        if (length != 0) {
            if (const void* nul = std::memchr(text.data(), '\0', length)) {
                length = static_cast<std::size_t>(static_cast<const char*>(nul) - text.data());
            }
            std::memcpy(m_data, text.data(), length);
        }
        std::memset(m_data + length, 0, N - length);
    }
    FixedText& operator=(std::string_view text) {
        assign(text);
        return *this;
    }

    std::string_view view() const { return std::string_view(m_data, std::strlen(m_data)); }
    std::string str() const { return std::string(view()); }
    const char* c_str() const { return m_data; }
    bool empty() const { return m_data[0] == '\0'; }
    std::size_t size() const { return std::strlen(m_data); }

    friend bool operator==(const FixedText& a, const FixedText& b) { return a.view() == b.view(); }
    friend bool operator==(const FixedText& a, std::string_view b) { return a.view() == b; }

private:
    char m_data[N] = {};
};

}  // namespace zaq
