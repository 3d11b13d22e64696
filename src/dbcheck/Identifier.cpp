/*
 * Prepares names for statements and reports, and compares a name written in a statement with the
 * one the database reported.
 */
#include "dbcheck/Identifier.h"

#include "db/PrintableName.h"
#include "platform/AsciiCase.h"

namespace zaq::dbcheck {

std::string QuoteIdentifier(std::string_view name, std::string_view quote) {
    if (quote.empty() || quote == " ") {
        quote = "\"";
    }
    std::string out(quote);
    for (std::size_t i = 0; i < name.size();) {
        // The quote may be longer than one character, so the whole of it is compared: with a
        // double quote, a"b becomes "a""b".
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

bool UnquotedNames(DatabaseType type, std::string_view unquoted, std::string_view reported) {
    if (type == DatabaseType::Postgres) {
        return FoldedAscii(unquoted) == reported;
    }
    return EqualsIgnoringAsciiCase(unquoted, reported);
}

std::string EscapeForReport(std::string_view text) {
    return db::EscapeControls(text, db::EscapeStyle::ReportLine);
}

}  // namespace zaq::dbcheck
