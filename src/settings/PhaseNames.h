#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace zaq {

// The phases ZAQ knows, in the order its lists show them. The order is ZAQ's own: it is
// neither sorted nor grouped, and selection strings follow it.
inline constexpr std::size_t kPhaseCount = 60;
inline constexpr std::array<std::string_view, kPhaseCount> kPhaseNames = {
    "P",     "S",     "PKiKP", "PKPdf",  "Pn",     "Pg",     "Sn",     "Sg",      "LQ",    "LR",
    "LRM",   "Lg",    "Rg",    "PKKPab", "PKKPbc", "PKKPdf", "PKPPKP", "PKP",     "PKPab", "PKPbc",
    "PP",    "PPP",   "PS",    "Pb",     "PcP",    "PcS",    "pPKiKP", "pPKP",    "SKKS",  "SKKSac",
    "SKPab", "SKPdf", "SP",    "SPP",    "SS",     "SSS",    "Sb",     "ScP",     "ScS",   "pP",
    "pS",    "sP",    "sS",    "sPcP",   "sPKSab", "sPKSbc", "sPKSdf", "sPKKPdf", "tx",    "Sx",
    "Unk",   "_",     "N",     "I",      "E",      "Tk",     "A",      "AML",     "AMB",   "AMS",
};

// Which table entries a selection string names.
using PhaseTicks = std::array<bool, kPhaseCount>;

// Splits at ";" and ticks the entries whose names match exactly, letter case included. Names
// the table lacks, empty names and repeats change nothing; a last name that a hand-edited
// file left without its ";" counts like the others.
PhaseTicks ParsePhaseSelection(std::string_view selection);

// Every ticked name followed by ";", in table order.
std::string BuildPhaseSelection(const PhaseTicks& ticks);

}  // namespace zaq
