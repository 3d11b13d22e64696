#pragma once

#include <string>
#include <string_view>

namespace zaq::dbcheck {

// Letters, digits, "_", "$" and "#", not starting with a digit: safe in SQL as it stands.
bool IsPlainIdentifier(std::string_view name);

// A name read from the database, made fit for a statement: a plain identifier as it stands,
// anything else between the driver's identifier quote characters, doubled inside. An empty
// or blank quote (the driver knows no quoting) falls back to the standard double quote.
std::string QuoteIdentifier(std::string_view name, std::string_view quote);

}  // namespace zaq::dbcheck
