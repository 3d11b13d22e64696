/*
 * Checks how a settings record is read from, saved to and merged into profile text made of
 * sections and keys. Read, Saved and Merged wrap these three operations, so a test hands in bytes
 * and gets a record or new bytes back. Many tests chain them: read, edit the record, save, read
 * again, then compare dumps or raw bytes. The delete helpers leave the record in the state a save
 * looks for: entries moved down, markers in the freed position and a lower count. Merge tests copy
 * the loaded record before editing it, because the merge needs both states.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/FileNames.h"
#include "settings/ProfileFile.h"
#include "settings/Settings.h"
#include "settings/SettingsDump.h"
#include "settings/SettingsKeys.h"

namespace zaq {
namespace {

// A fixture that cannot be read fails the test but still returns an empty string, so the test runs
// on and may report further mismatches after this first one.
std::string Fixture(const char* name) {
    auto bytes = ReadWholeFile(std::string(ZAQ_FIXTURES_DIR) + "/settings/" + name);
    EXPECT_TRUE(bytes.ok()) << name;
    return bytes.ok() ? bytes.value() : std::string();
}

// The record is about 270 KB: keep it off the stack.
std::unique_ptr<Settings> Read(const std::string& bytes) {
    auto settings = std::make_unique<Settings>();
    // Reading starts from a default-constructed record, so whatever the bytes do not set can be
    // compared with a plain Settings.
    ReadSettingsFile(ProfileFile(bytes), *settings);
    return settings;
}

TravelTimeCurve Curve(std::string_view name, std::string_view directory) {
    return {FixedText<128>(name), FixedText<256>(directory)};
}

// The argument order is database side first, local side second. The local directory is the wide
// field, 512 against the 256 of a curve's directory, which the long-value test relies on.
DirectoryMapping Mapping(std::string_view database, std::string_view local) {
    return {FixedText<128>(database), FixedText<512>(local)};
}

// A whole save on top of the bytes in before. With the default empty text the result holds just
// what the save itself writes, which is how the key order is tested.
std::string Saved(const Settings& settings, std::string before = "") {
    ProfileFile file(std::move(before));
    WriteSettingsFile(settings, file);
    return file.bytes();
}

// Three states meet here: loaded is the record as it was read, settings is that record after the
// operator's edits, and current is what the file holds now. A field that is equal in settings and
// loaded counts as untouched, so current keeps its own value for it.
std::string Merged(const Settings& settings, const Settings& loaded, std::string current) {
    ProfileFile file(std::move(current));
    MergeSettingsFile(settings, loaded, file);
    return file.bytes();
}

TEST(SettingsFile, ReadsEveryKeyOfAFullFileIntoItsField) {
    auto s = Read(Fixture("full.ini"));
    EXPECT_EQ(s->dataSource, "ZAQ_PG");
    EXPECT_EQ(s->user, "operator");
    // The texts are compared as single bytes above 0x7F, so a conversion to another encoding while
    // reading would show up here.
    EXPECT_EQ(s->password, "\xF1\xE5\xEA\xF0\xE5\xF2");  // секрет
    EXPECT_EQ(s->cssDataSource, "CSS_MARIA");
    EXPECT_EQ(s->cssUser, "css");
    EXPECT_EQ(s->cssPassword, "css pw");
    EXPECT_EQ(s->zaqDirectory, "C:\\ZAQ");
    EXPECT_EQ(s->dataDirectory, "D:\\\xC4\xE0\xED\xED\xFB\xE5\\2024");
    EXPECT_EQ(s->tebDirectory, "C:\\TEB");
    EXPECT_EQ(s->resultsDirectory, "D:\\\xD0\xE5\xE7\xF3\xEB\xFC\xF2\xE0\xF2\xFB");
    EXPECT_EQ(s->cssLoadDirectory, "D:\\css");
    EXPECT_EQ(s->imsRebLoadDirectory, "D:\\reb");
    EXPECT_EQ(s->lastIdSource, 0);
    EXPECT_EQ(s->fileListSource, 1);
    EXPECT_EQ(s->saveToCssDatabase, 1);
    EXPECT_EQ(s->defaultAmplitude, 1);
    EXPECT_EQ(s->fkProgram, "C:\\FK\\fk.exe");
    EXPECT_EQ(s->fkExchangeDirectory, "C:\\FK\\exchange");
    EXPECT_EQ(s->curveCount, 3);
    EXPECT_EQ(s->currentCurve, 1);
    EXPECT_EQ(s->curves[0].name, "IASP91");
    EXPECT_EQ(s->curves[2].name, "\xCC\xE5\xF1\xF2\xED\xFB\xE9");
    EXPECT_EQ(s->curves[1].directory, "C:\\ZAQ\\\xC3\xEE\xE4\xEE\xE3\xF0\xE0\xF4\xFB\\ak135");
    EXPECT_EQ(s->teleseismicPhases, "P;S;PcP;");
    EXPECT_EQ(s->localPhases, "Pg;Sg;");
    EXPECT_EQ(s->regionalPhases, "Pn;Sn;Lg;");
    EXPECT_EQ(s->activePhaseSet, 2);
    EXPECT_EQ(s->outputFormat, 1);
    EXPECT_EQ(s->outputDirectory, "D:\\css\\out");
    EXPECT_EQ(s->mappingCount, 2);
    EXPECT_EQ(s->mappings[0].localDirectory, "/data/archive");
    EXPECT_EQ(s->mappings[1].databaseDirectory,
              "\\\\server\\\xD1\xE5\xE9\xF1\xEC\xEE\xE3\xF0\xE0\xEC\xEC\xFB");
    // The fixture counts three curves and two mappings, so index 3 and index 2 are the first
    // positions past the lists and must stay empty.
    EXPECT_TRUE(s->curves[3].name.empty());
    EXPECT_TRUE(s->mappings[2].localDirectory.empty());
}

// The one section present is foreign to the record, so the dump must equal that of an untouched
// Settings. The two fields are also checked by value, because a comparison of two records would
// not notice a changed default.
TEST(SettingsFile, MissingKeysGiveTheirDefaultsAndLastIdSourceOne) {
    auto s = Read("[VIEWER]\r\nx=1\r\n");
    EXPECT_EQ(test::DumpSettings(*s), test::DumpSettings(*std::make_unique<Settings>()));
    EXPECT_EQ(s->lastIdSource, 1);
    EXPECT_EQ(s->fileListSource, 0);
}

// Two conversions are told apart by a quoted leading blank: \" 1\" gives 1 for SAVETOCSSDB, while
// \" 4\" gives 0 for DEFAULT. Both stop at the first character that is no digit, so \"3 curves\"
// gives 3 and \"abc\" gives 0.
TEST(SettingsFile, NumbersReadAsTextOrIntegerKeepTheirLow16Bits) {
    struct Case {
        const char* line;
        std::function<int(const Settings&)> field;
        int expected;
    };
    // Numbers wrap to 16 bits: 65537 - 65536 = 1 and 70000 - 65536 = 4464. The field's sign
    // decides the rest, so -1 stays -1 in fileListSource but becomes 65535 in currentCurve. A key
    // that is present but empty, as LOCALLASTID here, gives 0 and not the default 1.
    const Case cases[] = {
        {"[DATABASE]\r\nSAVETOCSSDB=yes", [](auto& s) { return s.saveToCssDatabase; }, 0},
        {"[DATABASE]\r\nSAVETOCSSDB=\" 1\"", [](auto& s) { return s.saveToCssDatabase; }, 1},
        {"[DATABASE]\r\nWFD=-1", [](auto& s) { return s.fileListSource; }, -1},
        {"[DATABASE]\r\nWFD=65537", [](auto& s) { return s.fileListSource; }, 1},
        {"[DATABASE]\r\nLOCALLASTID=", [](auto& s) { return s.lastIdSource; }, 0},
        {"[GODOGRAPH]\r\nTOTAL#=3 curves", [](auto& s) { return s.curveCount; }, 3},
        {"[GODOGRAPH]\r\nN#=65535", [](auto& s) { return s.currentCurve; }, 65535},
        {"[GODOGRAPH]\r\nN#=-1", [](auto& s) { return s.currentCurve; }, 65535},
        {"[AMPLITUDE]\r\nDEFAULT=-2", [](auto& s) { return s.defaultAmplitude; }, -2},
        // The integer call takes no leading blanks inside quotes; ZAQ's own conversion does.
        {"[AMPLITUDE]\r\nDEFAULT=\" 4\"", [](auto& s) { return s.defaultAmplitude; }, 0},
        {"[PRESELECTED PHASES]\r\nACTIVE=3x", [](auto& s) { return s.activePhaseSet; }, 3},
        {"[CSS30DATAOUTPUT]\r\nFORMAT=70000", [](auto& s) { return s.outputFormat; }, 4464},
        {"[DIRSMAP]\r\n#=abc", [](auto& s) { return s.mappingCount; }, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.field(*Read(c.line)), c.expected) << c.line;
    }
}

TEST(SettingsFile, ListEntriesAreReadUpToTheCountOnly) {
    // The count, not the keys found, bounds the reading. With TOTAL#=2 index 1 is read but has no
    // keys and stays empty, while index 2 has keys and is skipped. DIR1 of the mappings is skipped
    // likewise, as the count there is 1.
    auto s = Read(
        "[GODOGRAPH]\r\nTOTAL#=2\r\nDIR0=/a\r\nNAME0=a\r\nDIR2=/c\r\nNAME2=c\r\n"
        "[DIRSMAP]\r\n#=1\r\nDIR0=/l\r\nNAME0=db\r\nDIR1=/l2\r\n");
    EXPECT_EQ(s->curveCount, 2);
    EXPECT_EQ(s->curves[0].directory, "/a");
    EXPECT_TRUE(s->curves[1].name.empty());
    EXPECT_TRUE(s->curves[1].directory.empty());
    EXPECT_TRUE(s->curves[2].name.empty());
    EXPECT_EQ(s->mappings[0].localDirectory, "/l");
    EXPECT_EQ(s->mappings[0].databaseDirectory, "db");
    EXPECT_TRUE(s->mappings[1].localDirectory.empty());
}

TEST(SettingsFile, CountsBeyondTheListsReadAtMost256Entries) {
    auto s = Read(Fixture("counts.ini"));
    EXPECT_EQ(s->curveCount, 256);
    EXPECT_EQ(s->curves[0].directory, "/a");
    EXPECT_EQ(s->mappingCount, 256);  // -3 as 16 bits is 65533
    EXPECT_EQ(s->mappings[0].databaseDirectory, "n");
}

TEST(SettingsFile, TextsAreCutToTheirFields) {
    // At 1000 characters the value is longer than any field checked here. A field of N holds N - 1
    // characters, as the 127 of a FixedText<128> curve name shows.
    const std::string longValue(1000, 'x');
    auto s = Read("[DATABASE]\r\nODBC=" + longValue + "\r\n[ZAQ]\r\nDIR=" + longValue +
                  "\r\n[FKEXT]\r\nMODULE=" + longValue +
                  "\r\n[GODOGRAPH]\r\nTOTAL#=1\r\nNAME0=" + longValue + "\r\n");
    EXPECT_EQ(s->dataSource.size(), 63u);
    EXPECT_EQ(s->zaqDirectory.size(), 255u);
    // A field of 512 reads all it holds; the others stop at the profile call's 255.
    EXPECT_EQ(s->fkProgram.size(), 511u);
    EXPECT_EQ(s->curves[0].name.size(), 127u);

    // A view without data empties the field; a NUL ends the text as in a C string copy.
    FixedText<4> field("abc");
    field = std::string_view();
    EXPECT_TRUE(field.empty());
    // The explicit length 4 carries the NUL into the view; built from the literal alone, the view
    // would already end after the first letter and the cut would go untested.
    field = std::string_view("a\0bc", 4);
    EXPECT_EQ(field, "a");
}

// Reading damaged input must keep counts and texts within their limits, and a save on top of it
// must leave a foreign section byte for byte as it was. Rereading the saved bytes must then give
// the same record.
TEST(SettingsFile, BadFilesReadWithoutHarmAndSavingKeepsWhatTheRecordDoesNotCover) {
    std::string binary;
    for (int i = 0; i < 70000; ++i) {
        // The bytes follow from a formula and not from a random source, so a failure repeats on
        // the next run.
        binary.push_back(static_cast<char>((i * 131 + i / 7) & 0xFF));
    }
    std::string big;
    while (big.size() < 4'000'000) {
        // The current length goes into the section name. It grows with each round, so no two
        // sections share a name.
        big += "[BIG" + std::to_string(big.size()) + "]\r\nkey=value value value\r\n";
    }
    // The blanks around the equals sign, the semicolon inside the value and the line that is no
    // key at all would be lost or altered if a save parsed and rewrote lines it does not own.
    const std::string foreign = "[FOREIGN]\r\nkeep = this ; and this\r\n\xFF\xFE\r\n";
    // The last case holds NUL bytes and so needs its length given: 10 for the header, 1 NUL, 2 for
    // the break, 5 for \"ODBC=\", 1 NUL, 1 letter and 2 for the break make 22.
    const std::string cases[] = {
        "",
        binary,
        "[DATABASE]\r\nODBC=trunc",
        "[DATABASE]\r\nODB",
        big,
        "\xEF\xBB\xBF[DATABASE]\r\nODBC=bom\r\n",
        "[DATABASE]\r\nODBC=" + std::string(100000, 'x') + "\r\n" + std::string(100000, 'y'),
        Fixture("counts.ini"),
        "[GODOGRAPH]\r\nTOTAL#=-3\r\n[DIRSMAP]\r\n#=65535\r\n",
        "[DATABASE]\r\nODBC=a\r\nODBC=b\r\n[DATABASE]\r\nODBC=c\r\n",
        std::string("[DATABASE]\0\r\nODBC=\0x\r\n", 22),
    };
    for (const std::string& bytes : cases) {
        // A case that ends in the middle of a line gets a break first, otherwise the foreign
        // header would become part of that line. The empty check comes before back(), which must
        // not be called on an empty string.
        const std::string file =
            bytes + (bytes.empty() || bytes.back() == '\n' ? "" : "\r\n") + foreign;
        auto s = Read(file);
        EXPECT_LE(s->curveCount, 256);
        EXPECT_LE(s->mappingCount, 256);
        EXPECT_LE(s->dataSource.size(), 63u);
        const std::string saved = Saved(*s, file);
        EXPECT_NE(saved.find(foreign), std::string::npos) << bytes.substr(0, 40);
        EXPECT_EQ(test::DumpSettings(*Read(saved)), test::DumpSettings(*s)) << bytes.substr(0, 40);
    }
}

// Pins the exact bytes of a save into an empty file. Empty texts are still written as \"KEY=\",
// the counted entries go out name before directory, and the two 16-bit extremes keep their sign:
// 65535 for N# and -1 for WFD.
TEST(SettingsFile, SavingWritesEveryKeyInZaqsOrder) {
    auto owner = std::make_unique<Settings>();
    Settings& s = *owner;
    s.curveCount = 2;
    s.curves[0] = Curve("c1", "/c1");
    s.curves[1] = Curve("c2", "");
    s.currentCurve = 65535;
    s.mappingCount = 1;
    s.mappings[0] = Mapping("db", "/local");
    s.fileListSource = -1;
    s.teleseismicPhases = "P;";
    EXPECT_EQ(Saved(s),
              "[DATABASE]\r\nODBC=\r\nUSER=\r\nPASSWORD=\r\nODBC_CSS=\r\nUSER_CSS=\r\n"
              "PASSWORD_CSS=\r\nLOCALLASTID=1\r\nWFD=-1\r\nSAVETOCSSDB=0\r\n"
              "[ZAQ]\r\nDIR=\r\n[DATA]\r\nDIR=\r\n[TEB]\r\nDIR=\r\n[OUT]\r\nDIR=\r\n"
              "[DIR]\r\nCSSDATAPATH=\r\nIMSREBPATH=\r\n[AMPLITUDE]\r\nDEFAULT=0\r\n"
              "[FKEXT]\r\nMODULE=\r\nWFD=\r\n"
              "[GODOGRAPH]\r\nTOTAL#=2\r\nN#=65535\r\nDIR=\r\n"
              "NAME0=c1\r\nDIR0=/c1\r\nNAME1=c2\r\nDIR1=\r\n"
              "[PRESELECTED PHASES]\r\nTeleseismic=P;\r\nRegional=\r\nLocal=\r\nACTIVE=0\r\n"
              "[CSS30DATAOUTPUT]\r\nFORMAT=0\r\nDIR=\r\n"
              "[DIRSMAP]\r\n#=1\r\nNAME0=db\r\nDIR0=/local\r\n");
}

TEST(SettingsFile, AFileWithOnlyOtherSectionsGetsEverySectionAndKeepsItsOwn) {
    auto s = Read("");
    const std::string before =
        "; viewer\r\n[VIEWER]\r\nColour=blue\r\n\r\n[DATABASE]\r\nOTHER=1\r\n";
    const std::string saved = Saved(*s, before);
    // rfind with start 0 can match at the beginning only, so a result of 0 means the saved bytes
    // start with this text. The missing keys of an existing section therefore follow its last
    // line, here ODBC after OTHER=1, and the section is not written a second time.
    EXPECT_EQ(saved.rfind("; viewer\r\n[VIEWER]\r\nColour=blue\r\n\r\n[DATABASE]\r\nOTHER=1\r\n"
                          "ODBC=\r\n",
                          0),
              0u);
    ProfileFile reread(saved);
    for (const SettingsKey& key : SettingsKeys()) {
        EXPECT_TRUE(reread.HasKey(key.section, key.key)) << key.section << "." << key.key;
    }
}

// Position counts from 1 and must lie within 1 to curveCount, so the list must not be empty.
// Deleting position 2 of three moves the third curve to index 1, marks index 2 and leaves a count
// of 2.
void DeleteCurve(Settings& s, std::size_t position) {
    for (std::size_t i = position - 1; i + 1 < s.curveCount; ++i) {
        s.curves[i] = s.curves[i + 1];
    }
    // The marker goes into the last counted position, which lies just past the end once the count
    // is lowered. That is where a save starts looking for keys to remove; without the marker the
    // old keys would stay in the file.
    s.curves[s.curveCount - 1] = Curve(kDeletionMarker, kDeletionMarker);
    --s.curveCount;
}

// Works as DeleteCurve does, with the same range for position. Deleting position 1 twice from two
// mappings marks index 1, then index 0, and ends with a count of 0.
void DeleteMapping(Settings& s, std::size_t position) {
    for (std::size_t i = position - 1; i + 1 < s.mappingCount; ++i) {
        s.mappings[i] = s.mappings[i + 1];
    }
    s.mappings[s.mappingCount - 1] = Mapping(kDeletionMarker, kDeletionMarker);
    --s.mappingCount;
}

TEST(SettingsFile, SaveRemovesKeysOfDeletedCurvesAndMappings) {
    const std::string full = Fixture("full.ini");
    auto s = Read(full);
    DeleteCurve(*s, 2);
    DeleteMapping(*s, 1);
    DeleteMapping(*s, 1);
    ProfileFile saved(Saved(*s, full));
    EXPECT_EQ(saved.ReadText("GODOGRAPH", "TOTAL#", "", 256), "2");
    EXPECT_EQ(saved.ReadText("GODOGRAPH", "NAME0", "", 256), "IASP91");
    // The former third curve now stands under index 1, so its keys are rewritten there and just
    // the pair of index 2 has to go.
    EXPECT_EQ(saved.ReadText("GODOGRAPH", "NAME1", "", 256), "\xCC\xE5\xF1\xF2\xED\xFB\xE9");
    EXPECT_FALSE(saved.HasKey("GODOGRAPH", "NAME2"));
    EXPECT_FALSE(saved.HasKey("GODOGRAPH", "DIR2"));
    EXPECT_EQ(saved.ReadText("DIRSMAP", "#", "", 256), "0");
    for (const char* key : {"NAME0", "DIR0", "NAME1", "DIR1"}) {
        EXPECT_FALSE(saved.HasKey("DIRSMAP", key)) << key;
    }
    // The markers stay in the record, and saving again deletes nothing more.
    EXPECT_EQ(s->curves[2].name, kDeletionMarker);
    EXPECT_EQ(Saved(*s, saved.bytes()), saved.bytes());
}

// A save walks on from the count and removes the keys of positions where both fields hold the
// marker. The first position that is not fully marked ends the walk, and so does the end of the
// list.
TEST(SettingsFile, TheDeletionWalkEndsAtTheFirstUnmarkedPositionAndAt256) {
    struct Case {
        const char* name;
        std::function<void(Settings&)> setup;
        std::vector<std::string> kept;
        std::vector<std::string> gone;
    };
    std::string file = "[GODOGRAPH]\r\n";
    // Writes 257 pairs, index 0 to 256, one more than the record can hold, so that a walk running
    // one step too far would be caught by the missing NAME256.
    for (int i = 0; i <= 256; ++i) {
        file += "NAME" + std::to_string(i) + "=n\r\nDIR" + std::to_string(i) + "=d\r\n";
    }
    const std::string marker(kDeletionMarker);
    const Case cases[] = {
        {"nothing marked keeps keys beyond the count",
         [](Settings& s) {
             s.curveCount = 1;
             s.curves[0] = Curve("a", "b");
         },
         {"NAME1", "DIR1", "NAME5"},
         {}},
        {"a gap ends the walk",
         [&](Settings& s) {
             s.curveCount = 1;
             s.curves[0] = Curve("a", "b");
             // Index 1 and index 3 are marked and index 2 is not. The walk removes the first pair
             // and stops at the gap, so the marker at index 3 has no effect.
             s.curves[1] = Curve(marker, marker);
             s.curves[3] = Curve(marker, marker);
         },
         {"NAME2", "DIR2", "NAME3", "DIR3"},
         {"NAME1", "DIR1"}},
        {"a half-marked position behind the count ends the walk",
         [&](Settings& s) { s.curves[0] = Curve(marker, "x"); },
         {"NAME0", "DIR0"},
         {}},
        {"fields within the count are judged separately",
         [&](Settings& s) {
             // Inside the count no walk takes place: the marked name loses its key, while the
             // directory \"x\" beside it is written as usual.
             s.curveCount = 1;
             s.curves[0] = Curve(marker, "x");
         },
         {"DIR0"},
         {"NAME0"}},
        {"never beyond position 256",
         [&](Settings& s) {
             for (auto& curve : s.curves) {
                 curve = Curve(marker, marker);
             }
         },
         {"NAME256", "DIR256"},
         {"NAME0", "DIR255", "NAME255"}},
    };
    for (const auto& c : cases) {
        auto s = std::make_unique<Settings>();
        c.setup(*s);
        ProfileFile saved(Saved(*s, file));
        for (const auto& key : c.kept) {
            EXPECT_TRUE(saved.HasKey("GODOGRAPH", key)) << c.name << ": " << key;
        }
        for (const auto& key : c.gone) {
            EXPECT_FALSE(saved.HasKey("GODOGRAPH", key)) << c.name << ": " << key;
        }
    }
}

// The first save may change the bytes of an oddly formed file, so it is not compared with the
// original. From then on the form is settled, and a second save must return exactly the same
// bytes.
TEST(SettingsFile, ReadSaveReadGivesTheSameRecordAndSavingTwiceTheSameBytes) {
    for (const char* fixture : {"full.ini", "quirks.ini", "lf-only.ini", "cr-only.ini", "bom.ini",
                                "no-final-break.ini", "counts.ini"}) {
        const std::string original = Fixture(fixture);
        auto first = Read(original);
        const std::string once = Saved(*first, original);
        auto second = Read(once);
        EXPECT_EQ(test::DumpSettings(*second), test::DumpSettings(*first)) << fixture;
        EXPECT_EQ(Saved(*second, once), once) << fixture;
    }
}

TEST(SettingsFile, LongValuesOfTheWideFieldsReadBackWhole) {
    // These lengths, 405, 511, 300 and 406, lie above the 255 at which the narrower texts stop. A
    // value read through the shorter limit would come back cut and fail the comparison.
    auto s = std::make_unique<Settings>();
    s->fkProgram = "/opt/" + std::string(400, 'f');
    s->fkExchangeDirectory = std::string(511, 'x');
    s->teleseismicPhases = std::string(300, 'P');
    s->mappingCount = 1;
    s->mappings[0] = Mapping("db", "/data/" + std::string(400, 'm'));
    auto back = Read(Saved(*s));
    EXPECT_EQ(back->fkProgram, s->fkProgram);
    EXPECT_EQ(back->fkExchangeDirectory, s->fkExchangeDirectory);
    EXPECT_EQ(back->teleseismicPhases, s->teleseismicPhases);
    EXPECT_EQ(back->mappings[0].localDirectory, s->mappings[0].localDirectory);
}

TEST(SettingsFile, AMergeOntoAnUnchangedFileGivesTheBytesOfAWholeSave) {
    const std::string full = Fixture("full.ini");
    auto loaded = Read(full);
    // The copy has to be made before the edits, since loaded must stay as it was read for the
    // merge to see what changed.
    auto s = std::make_unique<Settings>(*loaded);
    s->resultsDirectory = "/out";
    s->currentCurve = 65535;
    DeleteCurve(*s, 1);
    DeleteMapping(*s, 2);
    s->mappings[0] = Mapping("\\\\nas\\a", "/mnt/a");
    EXPECT_EQ(Merged(*s, *loaded, full), Saved(*s, full));
    // Nothing changed: nothing is written, also where a value reads back otherwise.
    const std::string odd =
        "[GODOGRAPH]\r\nTOTAL#= 1 curve\r\nNAME0=\"quoted\"\r\nDIR0=" + std::string(300, 'd') +
        "\r\n";
    auto oddLoaded = Read(odd);
    // Compares the beginning alone, because keys the file lacks are still added behind it. The
    // quotes, the words after the number and the 300 characters, of which the record holds 255,
    // survive because both records passed in are the same.
    EXPECT_EQ(Merged(*oddLoaded, *oddLoaded, odd).rfind(odd, 0), 0u);
}

// Covers the three ways a key can differ. Changed in the record only, it is written; changed in
// the file only, it stays; changed on both sides, as the ZAQ directory is, the operator's value
// wins.
TEST(SettingsFile, AMergeKeepsWhatZaqChangedAndWritesWhatTheOperatorChanged) {
    const std::string full = Fixture("full.ini");
    auto loaded = Read(full);
    auto s = std::make_unique<Settings>(*loaded);
    s->zaqDirectory = "C:\\ZAQ2";
    s->curves[0].name = "IASP91b";
    s->outputFormat = 2;

    // Meanwhile ZAQ moved the current curve, changed the results directory and the ZAQ
    // directory, and added a section of its own.
    std::string current = test::ReplaceOnce(full, "N#=1\r\n", "N#=2\r\n");
    // DIR occurs in several sections, so the header is part of the searched text; ReplaceOnce
    // would otherwise hit the first DIR in the file.
    current = test::ReplaceOnce(current, "[OUT]\r\nDIR=", "[OUT]\r\nDIR=E:");
    current =
        test::ReplaceOnce(current, "[ZAQ]\r\nDIR=C:\\ZAQ\r\n", "[ZAQ]\r\nDIR=C:\\ZAQ_NEW\r\n");
    current += "[ZAQ RUN]\r\nLAST=42\r\n";

    std::string expected = test::ReplaceOnce(current, "DIR=C:\\ZAQ_NEW\r\n", "DIR=C:\\ZAQ2\r\n");
    expected = test::ReplaceOnce(expected, "NAME0=IASP91\r\n", "NAME0=IASP91b\r\n");
    expected = test::ReplaceOnce(expected, "FORMAT=1\r\n", "FORMAT=2\r\n");
    EXPECT_EQ(Merged(*s, *loaded, current), expected);

    // A file that lacks keys still receives every key of the record.
    ProfileFile sparse(Merged(*s, *loaded, "[VIEWER]\r\nColour=blue\r\n"));
    for (const SettingsKey& key : SettingsKeys()) {
        EXPECT_TRUE(sparse.HasKey(key.section, key.key)) << key.section << "." << key.key;
    }
    // The results directory was not edited, yet it is written here: an absent key gets the
    // record's value even when that equals the loaded one.
    EXPECT_EQ(sparse.ReadText("OUT", "DIR", "", 256), loaded->resultsDirectory.str());
}

TEST(SettingsFile, AMergeDeletesTheKeysOfEntriesTheOperatorDeleted) {
    const std::string full = Fixture("full.ini");
    auto loaded = Read(full);
    auto s = std::make_unique<Settings>(*loaded);
    // Deleting the last curve moves nothing and just marks index 2. Deleting the first mapping
    // moves the second to index 0, so the merge must both rewrite NAME0 and remove the pair of
    // index 1.
    DeleteCurve(*s, 3);
    DeleteMapping(*s, 1);
    ProfileFile saved(Merged(*s, *loaded, full));
    EXPECT_EQ(saved.ReadText("GODOGRAPH", "TOTAL#", "", 256), "2");
    EXPECT_FALSE(saved.HasKey("GODOGRAPH", "NAME2"));
    EXPECT_FALSE(saved.HasKey("GODOGRAPH", "DIR2"));
    EXPECT_EQ(saved.ReadText("DIRSMAP", "#", "", 256), "1");
    EXPECT_EQ(saved.ReadText("DIRSMAP", "NAME0", "", 256),
              "\\\\server\\\xD1\xE5\xE9\xF1\xEC\xEE\xE3\xF0\xE0\xEC\xEC\xFB");
    EXPECT_FALSE(saved.HasKey("DIRSMAP", "NAME1"));
    EXPECT_FALSE(saved.HasKey("DIRSMAP", "DIR1"));
}

}  // namespace
}  // namespace zaq
