#include "db/DriverText.h"

#include "platform/Encoding.h"

namespace zaq::db {
namespace {

// The length of the longest prefix that is well-formed, and whether the rest is only a
// sequence cut short by the end of the text.
struct Scan {
    std::size_t validLength = 0;
    bool cutAtEnd = false;
};

Scan ScanUtf8(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        int length = Utf8SequenceLength(text, pos);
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
