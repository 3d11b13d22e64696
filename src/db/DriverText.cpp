#include "db/DriverText.h"

#include "platform/Encoding.h"

namespace zaq::db {
namespace {

// Length of the well-formed UTF-8 sequence at text[pos], 0 when it is malformed, and -1 when
// it is a valid beginning that the end of the text cuts short.
int SequenceLength(std::string_view text, std::size_t pos) {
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

// The length of the longest prefix that is well-formed, and whether the rest is only a
// sequence cut short by the end of the text.
struct Scan {
    std::size_t validLength = 0;
    bool cutAtEnd = false;
};

Scan ScanUtf8(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        int length = SequenceLength(text, pos);
        if (length <= 0) {
            return {pos, length < 0};
        }
        pos += static_cast<std::size_t>(length);
    }
    return {pos, false};
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
    return ScanUtf8(text).validLength == text.size();
}

std::string DriverTextToUtf8(std::string_view text, std::size_t bufferSize) {
    Scan scan = ScanUtf8(text);
    if (scan.validLength == text.size()) {
        return std::string(text);
    }
    bool filledBuffer = bufferSize > 0 && text.size() + 1 >= bufferSize;
    if (scan.cutAtEnd && filledBuffer) {
        return std::string(text.substr(0, scan.validLength));
    }
    return Cp1251ToUtf8(text);
}

void MaskPassword(std::string& text, std::string_view password) {
    constexpr std::size_t kShortestMaskedPassword = 4;
    if (password.size() < kShortestMaskedPassword) {
        return;
    }
    for (std::size_t pos = text.find(password); pos != std::string::npos;
         pos = text.find(password, pos + 3)) {
        text.replace(pos, password.size(), "***");
    }
}

}  // namespace zaq::db
