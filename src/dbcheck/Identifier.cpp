#include "dbcheck/Identifier.h"

#include "db/PrintableName.h"

namespace zaq::dbcheck {

std::string QuoteIdentifier(std::string_view name, std::string_view quote) {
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

std::string EscapeForReport(std::string_view text) {
    return db::EscapeControls(text, db::EscapeStyle::ReportLine);
}

}  // namespace zaq::dbcheck
