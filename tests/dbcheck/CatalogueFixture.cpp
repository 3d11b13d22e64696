/*
 * Reads the expected database layout from a text file of one entry per line. The first word of a
 * line chooses the list it goes to, and a line that fits no kind fails the test but doesn't stop
 * the reading.
 */
#include "CatalogueFixture.h"

#include <gtest/gtest.h>

#include <sstream>

#include "DbcheckTestSupport.h"

namespace zaq::dbcheck::test {
namespace {

CatalogueFixture Parse(const std::string& text) {
    CatalogueFixture out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string kind;
        if (!(words >> kind) || kind.front() == '#') {
            continue;
        }
        std::vector<std::string> rest;
        for (std::string w; words >> w;) {
            rest.push_back(w);
        }
        // Eight words are the table, the column and six types, which fill the types array exactly.
        // Words are split at blanks, so a type can't contain one.
        if (kind == "column" && rest.size() == 8) {
            FixtureColumn c{rest[0], rest[1], {}};
            std::copy(rest.begin() + 2, rest.end(), c.types.begin());
            out.columns.push_back(std::move(c));
        } else if (kind == "known" && rest.size() >= 2) {
            out.known.push_back({rest[0], {rest.begin() + 1, rest.end()}});
        } else if (kind == "index" && rest.size() >= 3) {
            out.indexes.push_back({rest[0], rest[1], {rest.begin() + 2, rest.end()}});
        } else {
            ADD_FAILURE() << "catalogue.txt: malformed line: " << line;
        }
    }
    return out;
}

}  // namespace

const CatalogueFixture& ExpectedCatalogue() {
    static const CatalogueFixture fixture = Parse(ReadFixture("catalogue.txt"));
    // Stands outside the static's initialisation, so each test that calls this fails on an
    // incomplete file, not just the first.
    EXPECT_EQ(fixture.columns.size(), 37u) << "catalogue.txt unreadable or incomplete";
    return fixture;
}

}  // namespace zaq::dbcheck::test
