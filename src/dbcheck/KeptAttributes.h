#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zaq::dbcheck {

class CheckRun;

// MySQL's MODIFY replaces the whole column definition: what it must repeat after the new type
// to keep the column's NOT NULL, DEFAULT, AUTO_INCREMENT, ON UPDATE, INVISIBLE, COMMENT and,
// from text to text, its character set and collation, read from information_schema. Starts
// with a blank unless empty. nullopt when they could not be read (a refusal shows the
// statement error box, uncounted).
std::optional<std::string> ReadKeptAttributes(std::string_view table, std::string_view column,
                                              std::string_view wantedType, CheckRun& run);

// The same, from the catalogue's answers; for the tests of the forms.
struct ColumnAttributes {
    bool notNull = false;
    std::optional<std::string> defaultValue;  // COLUMN_DEFAULT
    std::string extra;                        // EXTRA
    std::string comment;                      // COLUMN_COMMENT
    std::optional<std::string> characterSet;
    std::optional<std::string> collation;
    std::string sqlMode;
};
std::string KeptAttributes(const ColumnAttributes& attributes, bool mariaDb,
                           std::string_view wantedType);

}  // namespace zaq::dbcheck
