/*
 * Checks how entries are added to and removed from the curve and mapping lists of a Settings
 * record, and how the deletion marker is told from ordinary text. The list tests edit a record
 * through the append and delete functions and then look at the entries, the stored count and the
 * origins, which have to change together. Later entries move up to fill a deleted position, and a
 * marker is left behind the count for the next append to write over.
 */
#include <gtest/gtest.h>

#include <string>

#include "settings/ListEditing.h"
#include "settings/ProfileFile.h"
#include "settings/Settings.h"

namespace zaq {
namespace {

// Positions 1.. as names joined by ",", "*" for the marker, up to the first empty position.
std::string Names(const Settings& settings) {
    std::string joined;
    for (const TravelTimeCurve& curve : settings.curves) {
        if (curve.name.empty()) {
            // An empty name ends the listing but a marker does not, so positions freed by a
            // deletion stay visible as "*".
            break;
        }
        joined += (curve.name == kDeletionMarker ? std::string("*") : curve.name.str()) + ",";
    }
    return joined;
}

// As loading leaves them: each position holds the entry loaded there.
void RememberOrigins(Settings& settings) {
    // Call this only after the list is filled, because an entry added by AppendCurve has no origin
    // of its own.
    settings.curveOrigins = LoadedPositions();
}

Settings WithCurves(std::string_view names) {
    Settings settings;
    for (char name : names) {
        EXPECT_TRUE(AppendCurve(settings, std::string(1, name), "/" + std::string(1, name)));
    }
    return settings;
}

TEST(ListEditing, DeletionsAndAdditionsKeepOrderAndLeaveMarkersBehindTheCount) {
    struct Step {
        char op;  // 'd' delete at index, 'a' append name
        // For 'a' this holds the character code of the new name, not a position.
        int index;
        const char* names;
        int count;
    };
    // Each row starts from the state the row above left. Deleting index 3 of A,C,D,E moves nothing
    // and turns E's position into a marker; appending F then takes that position again.
    const Step steps[] = {
        {'d', 1, "A,C,D,E,*,", 4}, {'d', 3, "A,C,D,*,*,", 3},   {'a', 'F', "A,C,D,F,*,", 4},
        {'d', 0, "C,D,F,*,*,", 3}, {'d', 2, "C,D,*,*,*,", 2},   {'d', 1, "C,*,*,*,*,", 1},
        {'d', 0, "*,*,*,*,*,", 0}, {'a', 'G', "G,*,*,*,*,", 1},
    };
    Settings settings = WithCurves("ABCDE");
    for (const Step& step : steps) {
        if (step.op == 'd') {
            EXPECT_TRUE(DeleteCurve(settings, static_cast<std::size_t>(step.index)));
        } else {
            EXPECT_TRUE(AppendCurve(settings, std::string(1, static_cast<char>(step.index)), ""));
        }
        EXPECT_EQ(Names(settings), step.names);
        EXPECT_EQ(settings.curveCount, step.count);
    }
    // Both fields carry the marker.
    EXPECT_EQ(settings.curves[1].directory, kDeletionMarker);
}

TEST(ListEditing, DeletingOutsideTheCountChangesNothing) {
    // Index 3 is the first one past a count of 3, so it tests the boundary itself.
    for (std::size_t index : {3u, 4u, 255u, 65535u}) {
        Settings settings = WithCurves("ABC");
        EXPECT_FALSE(DeleteCurve(settings, index));
        EXPECT_EQ(Names(settings), "A,B,C,");
        EXPECT_EQ(settings.curveCount, 3);
    }
    Settings empty;
    EXPECT_FALSE(DeleteCurve(empty, 0));
    EXPECT_FALSE(DeleteMapping(empty, 0));
    EXPECT_EQ(empty.curveCount, 0);
    EXPECT_EQ(empty.mappingCount, 0);
}

TEST(ListEditing, AFullListRefusesAnotherEntryAndAnOverlargeCountIsCapped) {
    Settings settings;
    for (std::size_t i = 0; i < kListCapacity; ++i) {
        ASSERT_TRUE(AppendMapping(settings, "m" + std::to_string(i), "/l"));
    }
    EXPECT_FALSE(AppendMapping(settings, "extra", "/x"));
    EXPECT_EQ(settings.mappingCount, 256);
    EXPECT_EQ(settings.mappings[255].databaseDirectory, "m255");

    // A file may claim more than the list holds; a deletion then works on the 256.
    settings.mappingCount = 300;
    EXPECT_EQ(MappingCount(settings), 256u);
    EXPECT_FALSE(AppendMapping(settings, "extra", "/x"));
    EXPECT_FALSE(DeleteMapping(settings, 256));
    EXPECT_TRUE(DeleteMapping(settings, 0));
    // The deletion counts down from the capped 256, not from the stored 300, and so leaves 255
    // rather than 299. All entries after the first move up by one, which frees position 255 for
    // the marker.
    EXPECT_EQ(settings.mappingCount, 255);
    EXPECT_EQ(settings.mappings[0].databaseDirectory, "m1");
    EXPECT_EQ(settings.mappings[255].databaseDirectory, kDeletionMarker);
    EXPECT_EQ(settings.mappings[255].localDirectory, kDeletionMarker);
}

// Overlong text is cut, not refused, so the append still succeeds.
TEST(ListEditing, AppendedTextsAreCutToTheirFields) {
    Settings settings;
    ASSERT_TRUE(AppendCurve(settings, std::string(200, 'n'), std::string(300, 'd')));
    ASSERT_TRUE(AppendMapping(settings, std::string(200, 'n'), std::string(600, 'd')));
    EXPECT_EQ(settings.curves[0].name.size(), 127u);
    EXPECT_EQ(settings.curves[0].directory.size(), 255u);
    EXPECT_EQ(settings.mappings[0].databaseDirectory.size(), 127u);
    EXPECT_EQ(settings.mappings[0].localDirectory.size(), 511u);
}

// Origins travel with their entries. A to D have 0 to 3; deleting B leaves 0, 2, 3, E comes in
// with none, and deleting A leaves 2, 3, none.
TEST(ListEditing, EveryEntryKeepsTheOriginOfItsLoadedPositionAndAnAddedOneHasNone) {
    Settings settings = WithCurves("ABCD");
    RememberOrigins(settings);
    ASSERT_TRUE(DeleteCurve(settings, 1));  // B
    ASSERT_TRUE(AppendCurve(settings, "E", "/E"));
    ASSERT_TRUE(DeleteCurve(settings, 0));  // A
    EXPECT_EQ(Names(settings), "C,D,E,*,");
    EXPECT_EQ(settings.curveOrigins[0], 2);
    EXPECT_EQ(settings.curveOrigins[1], 3);
    EXPECT_EQ(settings.curveOrigins[2], kNoOrigin);
}

TEST(ListEditing, TextIsTakenForTheMarkerExactlyWhenTheReaderGivesTheMarkerBack) {
    struct Case {
        const char* text;
        bool marker;
    };
    // Expected from the reading rules: blanks and tabs around a value go, then one pair of
    // matching quotes; case counts.
    const Case cases[] = {
        {"KEY_FOR_DELETE", true},
        {" KEY_FOR_DELETE", true},
        {"KEY_FOR_DELETE\t ", true},
        {"\"KEY_FOR_DELETE\"", true},
        {"'KEY_FOR_DELETE'", true},
        {" \t'KEY_FOR_DELETE' ", true},
        {"\" KEY_FOR_DELETE\"", false},
        {"\"KEY_FOR_DELETE'", false},
        {"key_for_delete", false},
        {"KEY_FOR_DELETE2", false},
        {"/KEY_FOR_DELETE", false},
        {"\"\"KEY_FOR_DELETE\"\"", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadsAsDeletionMarker(c.text), c.marker);
        // The reader itself agrees.
        ProfileFile file;
        // The value is written verbatim and read from a fresh parse of the bytes, so
        // ReadsAsDeletionMarker has to answer as real reading does. Otherwise a name could come
        // back from a saved file as a marker.
        file.WriteText("GODOGRAPH", "NAME0", c.text);
        const ProfileFile reread(file.bytes());
        EXPECT_EQ(reread.ReadText("GODOGRAPH", "NAME0", "", 256) == kDeletionMarker, c.marker);
    }
}

}  // namespace
}  // namespace zaq
