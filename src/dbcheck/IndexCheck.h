#pragma once

#include <span>
#include <string>
#include <string_view>

namespace zaq::dbcheck {

class CheckRun;

// Drops every plain index of the table that is not among the known names. Unique indexes,
// indexes named "primary" and names beginning with "{" stay.
void DropStrayIndexes(std::string_view table, std::span<const std::string_view> knownNames,
                      CheckRun& run);

// True when the index is taken as present, or its creation was withheld; false when the caller
// is to create it. A plain index of that name with other columns, or one that covers only some
// rows or an expression, is dropped first. Every schema name the rows carry is stored in
// schema.
bool CheckIndex(std::string_view table, std::string_view index, std::string& schema,
                std::span<const std::string_view> columns, CheckRun& run);

// index and schema may come from the database; they are quoted as needed.
void DropIndex(std::string_view table, std::string_view index, std::string_view schema,
               CheckRun& run);

void CreateIndex(std::string_view table, std::string_view index, std::string_view schema,
                 std::span<const std::string_view> columns, CheckRun& run);

}  // namespace zaq::dbcheck
