#include "dbcheck/Identifier.h"

namespace zaq::dbcheck {
namespace {

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

bool IsPlainIdentifier(std::string_view name) {
    if (name.empty() || IsDigit(name.front())) {
        return false;
    }
    for (char c : name) {
        if (!IsLetter(c) && !IsDigit(c) && c != '_' && c != '$' && c != '#') {
            return false;
        }
    }
    return true;
}

std::string QuoteIdentifier(std::string_view name, std::string_view quote) {
    if (IsPlainIdentifier(name)) {
        return std::string(name);
    }
    if (quote.empty() || quote == " ") {
        quote = "\"";
    }
    std::string out(quote);
    for (std::size_t i = 0; i < name.size();) {
        if (name.substr(i, quote.size()) == quote) {
            out += quote;
            out += quote;
            i += quote.size();
        } else {
            out += name[i++];
        }
    }
    out += quote;
    return out;
}

}  // namespace zaq::dbcheck
