#include "Encoding.h"

#include <iconv.h>

#include <cerrno>
#include <string>
#include <string_view>

namespace zaq {
namespace {

// A descriptor opened once per direction and thread: opening one costs more than
// converting a short value, and the settings hold about a thousand of them.
class Converter {
public:
    Converter(const char* from, const char* to) : m_cd(iconv_open(to, from)), m_from(from) {}
    ~Converter() {
        if (ok()) {
            iconv_close(m_cd);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Bytes the source charset cannot decode and characters the target cannot hold are
    // each replaced by '?', and conversion goes on after them.
    std::string Convert(std::string_view input) {
        std::string out;
        if (!ok()) {
            // No converter: keep ASCII, mark the rest.
            for (unsigned char c : input) {
                out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
            }
            return out;
        }
        // Whatever an earlier call left half done is forgotten.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        out.reserve(input.size() * 2);
        char* in = const_cast<char*>(input.data());
        size_t inLeft = input.size();
        char buffer[4096];
        while (inLeft > 0) {
            char* outPtr = buffer;
            size_t outLeft = sizeof buffer;
            size_t rc = iconv(m_cd, &in, &inLeft, &outPtr, &outLeft);
            out.append(buffer, static_cast<size_t>(outPtr - buffer));
            if (rc != static_cast<size_t>(-1)) {
                continue;
            }
            if (errno == E2BIG) {
                continue;
            }
            // EILSEQ: a character the target lacks or an invalid sequence; EINVAL: a truncated
            // sequence at the end. Skip one source character and mark it.
            out.push_back('?');
            if (errno == EILSEQ && std::string_view(m_from) == "UTF-8") {
                // Skip the whole UTF-8 sequence, not just its lead byte.
                auto lead = static_cast<unsigned char>(*in);
                size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
                size_t skip = 1;
                while (skip < len && skip < inLeft &&
                       (static_cast<unsigned char>(in[skip]) & 0xC0) == 0x80) {
                    ++skip;
                }
                in += skip;
                inLeft -= skip;
            } else {
                ++in;
                --inLeft;
            }
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

private:
    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    iconv_t m_cd;
    const char* m_from;
};

}  // namespace

std::string Cp1251ToUtf8(std::string_view cp1251) {
    if (cp1251.empty()) {
        return {};
    }
    thread_local Converter converter("CP1251", "UTF-8");
    return converter.Convert(cp1251);
}

std::string Utf8ToCp1251(std::string_view utf8) {
    if (utf8.empty()) {
        return {};
    }
    thread_local Converter converter("UTF-8", "CP1251");
    return converter.Convert(utf8);
}

std::optional<std::string> Utf8ToCp1251Exact(std::string_view utf8) {
    std::string cp1251 = Utf8ToCp1251(utf8);
    if (Cp1251ToUtf8(cp1251) != utf8) {
        return std::nullopt;
    }
    return cp1251;
}

}  // namespace zaq
