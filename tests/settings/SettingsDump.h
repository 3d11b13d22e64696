#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

#include "settings/Settings.h"
#include "settings/SettingsKeys.h"

namespace zaq {

// Lets test failures show a field as text.
template <std::size_t N>
void PrintTo(const FixedText<N>& text, std::ostream* out) {
    *out << '"' << text.view() << '"';
}

}  // namespace zaq

namespace zaq::test {

// text with its first from replaced by to; a from that is not there fails the test.
inline std::string ReplaceOnce(std::string text, std::string_view from, std::string_view to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Every value of the record that the file covers, one "SECTION.KEY=value" a line, so that two
// records compare with a readable difference.
inline std::string DumpSettings(const Settings& settings) {
    std::string out;
    for (const SettingsKey& key : SettingsKeys()) {
        out += std::string(key.section) + "." + std::string(key.key) + "=" +
               FormatValue(settings, key) + "\n";
    }
    for (std::size_t i = 0; i < kListCapacity; ++i) {
        const auto& curve = settings.curves[i];
        const auto& mapping = settings.mappings[i];
        if (!curve.name.empty() || !curve.directory.empty()) {
            out += "curve " + std::to_string(i + 1) + ": " + curve.name.str() + " | " +
                   curve.directory.str() + "\n";
        }
        if (!mapping.databaseDirectory.empty() || !mapping.localDirectory.empty()) {
            out += "mapping " + std::to_string(i + 1) + ": " + mapping.databaseDirectory.str() +
                   " | " + mapping.localDirectory.str() + "\n";
        }
    }
    return out;
}

}  // namespace zaq::test
