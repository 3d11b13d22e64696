#pragma once

#include <string>
#include <string_view>

#include "dbcheck/DatabaseType.h"

namespace zaq::dbcheck {

// A name read from the database, made fit for a statement: always between the driver's
// identifier quote characters, doubled inside, so that the statement names exactly the object
// the database reported (PostgreSQL folds unquoted names, "#" starts a MySQL comment). An
// empty or blank quote (the driver knows no quoting) falls back to the standard double quote.
std::string QuoteIdentifier(std::string_view name, std::string_view quote);

// Whether a column or index name written unquoted in a statement names the one the database
// reported: PostgreSQL folds the unquoted name to lower case, so that a quoted "LCODE" is
// another column than LCODE; the others take these names in any case.
bool UnquotedNames(DatabaseType type, std::string_view unquoted, std::string_view reported);

// UTF-8 text from the database as a report line may show it: control characters (C0, DEL,
// C1, the Unicode line and paragraph separators) and the backslash are written as escapes, so
// that a name cannot break a line or pass for a statement.
std::string EscapeForReport(std::string_view text);

}  // namespace zaq::dbcheck
