#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zaq::dbcheck {

class CheckRun;

// MySQL's MODIFY replaces the whole column definition. What it must repeat after the new type
// is taken from the server's own definition of the column, SHOW CREATE TABLE's, with only
// the type replaced: NOT NULL, DEFAULT, AUTO_INCREMENT, ON UPDATE, INVISIBLE, COMPRESSED,
// COMMENT, a CHECK of the column and, from text to text, its character set and collation.
struct KeptDefinition {
    std::string attributes;  // starts with a blank unless empty
    // The DEFAULT when it is a literal, a quoted text or a number, written as the MODIFY
    // writes it: the new type converts it as it converts a stored value. Empty otherwise.
    std::string defaultLiteral;
    // Why the change is not to be made; empty when it may.
    std::string withheld;
};

// createTable is SHOW CREATE TABLE's text, which writes its literals with backslash escapes
// whatever the session's sql_mode; noBackslashEscapes tells how the MODIFY will be read.
KeptDefinition KeepDefinition(std::string_view createTable, std::string_view column,
                              std::string_view wantedType, bool noBackslashEscapes);

// The same, read from the server for the table as the unquoted statement names it. nullopt
// when it could not be read (a refusal shows the statement error box, uncounted).
std::optional<KeptDefinition> ReadKeptDefinition(std::string_view table, std::string_view column,
                                                 std::string_view wantedType, CheckRun& run);

}  // namespace zaq::dbcheck
