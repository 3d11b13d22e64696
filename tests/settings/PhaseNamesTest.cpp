/*
 * Checks the fixed table of phase names, the selection strings made from it, and which settings
 * field holds the selection of a phase set. Parsing turns a string into one tick per table
 * position, and building turns the ticks back into text in table order.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "settings/PhaseNames.h"
#include "settings/PhaseSet.h"
#include "settings/Settings.h"

namespace zaq {
namespace {

TEST(PhaseNames, TableHoldsSixtyDistinctNamesInZaqsOrder) {
    const std::set<std::string_view> distinct(kPhaseNames.begin(), kPhaseNames.end());
    EXPECT_EQ(distinct.size(), kPhaseCount);
    const std::pair<std::size_t, const char*> known[] = {
        {1, "P"},       {5, "Pn"},  {10, "LR"},  {14, "PKKPab"}, {21, "PP"},
        {30, "SKKSac"}, {35, "SS"}, {40, "pP"},  {43, "sS"},     {48, "sPKKPdf"},
        {52, "_"},      {57, "A"},  {60, "AMS"},
    };
    for (const auto& [position, name] : known) {
        // The listed positions count from 1, the array from 0.
        EXPECT_EQ(kPhaseNames[position - 1], name) << position;
    }
}

TEST(PhaseNames, SelectionStringsRoundTripInTableOrder) {
    // Input order, repeats, unknown names and empty pieces are lost. Case counts, so "pp;PP;Pp;"
    // keeps only PP.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},  {"S;P;", "P;S;"}, {"AMS;Pn;Pn;xx;;P", "P;Pn;AMS;"}, {"pp;PP;Pp;", "PP;"},
        {";", ""}, {"P;S", "P;S;"},
    };
    for (const auto& [stored, rebuilt] : cases) {
        EXPECT_EQ(BuildPhaseSelection(ParsePhaseSelection(stored)), rebuilt) << stored;
    }
    PhaseTicks all{};
    all.fill(true);
    const std::string full = BuildPhaseSelection(all);
    // The 60 names take 191 characters and each is followed by ";", giving 251.
    EXPECT_EQ(full.size(), 251u);
    EXPECT_EQ(ParsePhaseSelection(full), all);
}

TEST(PhaseSet, OnlyTheFirstThreeSetsHaveASelection) {
    Settings settings;
    EXPECT_EQ(PhaseSelection(settings, PhaseSet::Teleseismic), &settings.teleseismicPhases);
    EXPECT_EQ(PhaseSelection(settings, PhaseSet::Regional), &settings.regionalPhases);
    EXPECT_EQ(PhaseSelection(settings, PhaseSet::Local), &settings.localPhases);
    for (int set : {3, -1, 4, 32767}) {
        EXPECT_EQ(PhaseSelection(settings, static_cast<PhaseSet>(set)), nullptr) << set;
    }
}

}  // namespace
}  // namespace zaq
