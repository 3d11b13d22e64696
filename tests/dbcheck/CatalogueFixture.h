#pragma once

#include <array>
#include <string>
#include <vector>

#include "dbcheck/DatabaseType.h"

namespace zaq::dbcheck::test {

// tests/fixtures/dbcheck/catalogue.txt: the layout ZAQ expects, typed in by hand from ZAQ's
// documented tables, so that a test never takes its expectations from the code under test.
struct FixtureColumn {
    std::string table;
    std::string column;
    std::array<std::string, 6> types;  // by DatabaseType value

    const std::string& TypeOn(DatabaseType type) const {
        return types[static_cast<std::size_t>(type)];
    }
};

struct FixtureKnown {
    std::string table;
    std::vector<std::string> names;
};

struct FixtureIndex {
    std::string table;
    std::string index;
    std::vector<std::string> columns;
};

struct CatalogueFixture {
    std::vector<FixtureColumn> columns;
    std::vector<FixtureKnown> known;
    std::vector<FixtureIndex> indexes;
};

// Read once; an unreadable or malformed file fails the calling test.
const CatalogueFixture& ExpectedCatalogue();

}  // namespace zaq::dbcheck::test
