#include "Encoding.h"

#include <iconv.h>

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

namespace zaq {
namespace {

// Windows gives the one byte that cp1251 leaves undefined the character of the same number;
// glibc refuses it, so it is converted here, around iconv.
constexpr std::string_view kUndefinedByte = "\x98";
constexpr std::string_view kUndefinedByteUtf8 = "\xC2\x98";

enum class Failure { Mark, Refuse };

// A descriptor opened once per direction and thread: opening one costs more than
// converting a short value, and the settings hold about a thousand of them.
class Converter {
public:
    Converter(const char* from, const char* to)
        : m_cd(iconv_open(to, from)), m_fromUtf8(std::string_view(from) == "UTF-8") {}
    ~Converter() {
        if (ok()) {
            iconv_close(m_cd);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Appends the converted input to out. With Failure::Mark a byte the source charset cannot
    // decode or a character the target cannot hold becomes '?' and conversion goes on; with
    // Failure::Refuse it ends the conversion with false.
    bool Convert(std::string_view input, Failure failure, std::string& out) {
        if (!ok()) {
            // No converter: keep ASCII, mark the rest.
            for (unsigned char c : input) {
                if (c >= 0x80 && failure == Failure::Refuse) {
                    return false;
                }
                out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
            }
            return true;
        }
        // Whatever an earlier call left half done is forgotten.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(input.data());
        size_t inLeft = input.size();
        char buffer[4096];
        while (inLeft > 0) {
            char* outPtr = buffer;
            size_t outLeft = sizeof buffer;
            size_t rc = iconv(m_cd, &in, &inLeft, &outPtr, &outLeft);
            out.append(buffer, static_cast<size_t>(outPtr - buffer));
            if (rc != static_cast<size_t>(-1) || errno == E2BIG) {
                continue;
            }
            // EILSEQ: a character the target lacks or an invalid sequence; EINVAL: a truncated
            // sequence at the end.
            if (failure == Failure::Refuse) {
                return false;
            }
            out.push_back('?');
            if (errno == EILSEQ && m_fromUtf8) {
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
        return true;
    }

private:
    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    iconv_t m_cd;
    bool m_fromUtf8;
};

// Converts the runs between occurrences of special with converter and puts replacement for
// each occurrence. special never stands inside a character of the source: 0x98 is a whole
// cp1251 character, and C2 98 cannot start in the middle of a UTF-8 sequence (C2 is no
// continuation byte).
std::optional<std::string> ConvertAround(std::string_view input, std::string_view special,
                                         std::string_view replacement, Converter& converter,
                                         Failure failure) {
    std::string out;
    out.reserve(input.size() * 2);
    while (!input.empty()) {
        const std::size_t at = input.find(special);
        if (!converter.Convert(input.substr(0, at), failure, out)) {
            return std::nullopt;
        }
        if (at == std::string_view::npos) {
            break;
        }
        out.append(replacement);
        input.remove_prefix(at + special.size());
    }
    return out;
}

Converter& FromCp1251() {
    thread_local Converter converter("CP1251", "UTF-8");
    return converter;
}

Converter& ToCp1251() {
    thread_local Converter converter("UTF-8", "CP1251");
    return converter;
}

}  // namespace

std::string Cp1251ToUtf8(std::string_view cp1251) {
    return *ConvertAround(cp1251, kUndefinedByte, kUndefinedByteUtf8, FromCp1251(), Failure::Mark);
}

std::string Utf8ToCp1251(std::string_view utf8) {
    return *ConvertAround(utf8, kUndefinedByteUtf8, kUndefinedByte, ToCp1251(), Failure::Mark);
}

std::optional<std::string> Utf8ToCp1251Exact(std::string_view utf8) {
    return ConvertAround(utf8, kUndefinedByteUtf8, kUndefinedByte, ToCp1251(), Failure::Refuse);
}

int Utf8SequenceLength(std::string_view text, std::size_t pos) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(pos);
    if (lead < 0x80) {
        return 1;
    }
    int length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) {
            low = 0xA0;  // overlong below U+0800
        } else if (lead == 0xED) {
            high = 0x9F;  // surrogates
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) {
            low = 0x90;  // overlong below U+10000
        } else if (lead == 0xF4) {
            high = 0x8F;  // above U+10FFFF
        }
    } else {
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        if (pos + i >= text.size()) {
            return -1;
        }
        unsigned char c = byte(pos + i);
        unsigned char min = i == 1 ? low : 0x80;
        unsigned char max = i == 1 ? high : 0xBF;
        if (c < min || c > max) {
            return 0;
        }
    }
    return length;
}

}  // namespace zaq
