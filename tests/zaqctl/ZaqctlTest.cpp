/*
 * Runs the built zaqctl as a child process and checks its exit status, its two output streams and
 * the bytes it leaves in the settings files. A test writes an ini file into the directory passed
 * as WINDIR, or zaqsettings.ini into the working directory, calls the fixture's Zaqctl and
 * inspects the Outcome. Arguments and output are UTF-8 while the ini files hold cp1251, so
 * expected file contents are spelled as byte escapes. Throughout, status 0 means success, 1 a
 * command that failed and 2 a wrong command line.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace zaq {
namespace {

using test::ChildOptions;
using test::StartChild;
using test::TempDir;
using test::WaitForChild;

struct Outcome {
    // A process cannot exit with -1, so a status that was never filled in matches no expected one.
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the built zaqctl as a process of its own, with the Windows directory and working
// directory the test chooses.
class ZaqctlTest : public ::testing::Test {
protected:
    // unprivileged: as nobody when the test runs as root, so permissions count.
    Outcome Zaqctl(std::vector<std::string> arguments, bool unprivileged = false) {
        arguments.insert(arguments.begin(), ZAQCTL_PATH);
        ChildOptions options;
        // Set for the child only, so the environment of the test process stays as it was.
        options.setEnv = {{"WINDIR", windows.path()}};
        options.directory = work.path();
        // The streams go to a directory apart from the two under test, so a test can require that
        // the Windows directory is still empty after a run.
        options.out = scratch.file("out");
        options.err = scratch.file("err");
        options.unprivileged = unprivileged;
        Outcome run;
        // The output is read only once the child has ended. The Outcome holds copies, so a later
        // call using the same two files does not change an earlier result.
        run.status = WaitForChild(StartChild(std::move(arguments), options));
        run.out = scratch.read("out");
        run.err = scratch.read("err");
        return run;
    }

    TempDir windows;
    TempDir work;
    TempDir scratch;
};

// The 28 lines that show prints with no settings file. A password that is set appears as *** and
// an empty one as nothing, as PASSWORD and PASSWORD_CSS show. A new setting changes this text and
// also the 28u in the count of pairs further down.
constexpr const char* kDefaults =
    "DATABASE.ODBC=ZAQ\n"
    "DATABASE.USER=ZAQ\n"
    "DATABASE.PASSWORD=***\n"
    "DATABASE.ODBC_CSS=\n"
    "DATABASE.USER_CSS=\n"
    "DATABASE.PASSWORD_CSS=\n"
    "ZAQ.DIR=\n"
    "DATA.DIR=\n"
    "TEB.DIR=\n"
    "OUT.DIR=\n"
    "DIR.CSSDATAPATH=\n"
    "DIR.IMSREBPATH=\n"
    "DATABASE.LOCALLASTID=1\n"
    "DATABASE.WFD=0\n"
    "DATABASE.SAVETOCSSDB=0\n"
    "AMPLITUDE.DEFAULT=0\n"
    "FKEXT.MODULE=\n"
    "FKEXT.WFD=\n"
    "GODOGRAPH.TOTAL#=0\n"
    "GODOGRAPH.N#=0\n"
    "GODOGRAPH.DIR=\n"
    "PRESELECTED PHASES.Teleseismic=\n"
    "PRESELECTED PHASES.Local=\n"
    "PRESELECTED PHASES.Regional=\n"
    "PRESELECTED PHASES.ACTIVE=0\n"
    "CSS30DATAOUTPUT.FORMAT=0\n"
    "CSS30DATAOUTPUT.DIR=\n"
    "DIRSMAP.#=0\n";

TEST_F(ZaqctlTest, ShowWithoutFilesPrintsTheFactoryValuesInReadingOrder) {
    Outcome run = Zaqctl({"show"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, kDefaults);
}

TEST_F(ZaqctlTest, ShowPrintsTextsInUtf8ListsUpToTheCountAndHidesPasswords) {
    // The odd case of the file name checks that it is found whatever its spelling. Once a file
    // exists, a key it lacks reads as empty: ODBC is expected empty here, not the factory ZAQ.
    // TOTAL#=2 lists entries 0 and 1, the second with empty values because it has no keys, and
    // DIR2 lies beyond the count. The bytes C1 E0 E7 E0 are База in cp1251.
    windows.write("Zaq.INI",
                  "[DATABASE]\r\nPASSWORD=pw\r\nODBC_CSS=\xC1\xE0\xE7\xE0\r\n"
                  "[GODOGRAPH]\r\nTOTAL#=2\r\nN#=65535\r\nDIR0=/a\r\nNAME0=\xC0\r\nDIR2=/c\r\n"
                  "[DIRSMAP]\r\n#=1\r\nDIR0=/l\r\nNAME0=db\r\n");
    Outcome run = Zaqctl({"show"});
    EXPECT_EQ(run.status, 0) << run.err;
    for (const char* line :
         {"\nDATABASE.ODBC=\n", "\nDATABASE.PASSWORD=***\n", "\nDATABASE.ODBC_CSS=База\n",
          "\nGODOGRAPH.N#=65535\nGODOGRAPH.DIR=\nGODOGRAPH.DIR0=/a\nGODOGRAPH.NAME0=А\n"
          "GODOGRAPH.DIR1=\nGODOGRAPH.NAME1=\nPRESELECTED PHASES.Teleseismic=\n",
          "\nDIRSMAP.#=1\nDIRSMAP.DIR0=/l\nDIRSMAP.NAME0=db\n"}) {
        // The newline put in front lets the very first line match too, so each expected text is
        // tied to the start of a line.
        EXPECT_NE(("\n" + run.out).find(line), std::string::npos) << line << "\n" << run.out;
    }
}

TEST_F(ZaqctlTest, ShowReadsTheFilesAsTheGuiDoesAndNeverConnects) {
    // Both files exist, and the one in the working directory must win. Its missing USER reads as
    // empty and is not filled from the Windows file.
    windows.write("ZAQ.ini", "[DATABASE]\r\nODBC=win\r\n");
    work.write("zaqsettings.ini", "[DATABASE]\r\nODBC=local\r\n");
    Outcome fromFiles = Zaqctl({"show"});
    EXPECT_EQ(fromFiles.status, 0) << fromFiles.err;
    EXPECT_EQ(fromFiles.out.rfind("DATABASE.ODBC=local\nDATABASE.USER=\n", 0), 0u) << fromFiles.out;
    // No connection attempt, so no report or driver error either.
    EXPECT_EQ(fromFiles.err, "");
    Outcome verbose = Zaqctl({"show", "--verbose"});
    EXPECT_EQ(verbose.out, fromFiles.out);
    // The note about the file read goes to stderr, so stdout is the same with and without
    // --verbose.
    EXPECT_EQ(verbose.err, "zaqctl show: read " + work.file("zaqsettings.ini") + "\n");

    // These commands do not connect, so connection words before them are a usage error whose
    // message names the two commands that take them.
    for (const char* command : {"show", "set", "dsn"}) {
        Outcome withWords = Zaqctl({"ODBC=given", "USER=me", command});
        EXPECT_EQ(withWords.status, 2) << command;
        EXPECT_NE(withWords.err.find("zaqctl: "), std::string::npos) << withWords.err;
        EXPECT_NE(withWords.err.find("connect and check"), std::string::npos) << withWords.err;
        EXPECT_EQ(withWords.out, "");
    }
}

TEST_F(ZaqctlTest, ShowOfAFileItCannotReadIsAnError) {
    const std::string path = windows.write("ZAQ.ini", "[DATABASE]\r\nODBC=win\r\n");
    // As root, the child runs as another user. Opening the directories to everyone leaves the mode
    // of the settings file as the only thing that can stop it.
    for (const std::string& dir : {windows.path(), work.path(), scratch.path()}) {
        ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    }
    // Write permission alone, so opening for reading fails. Root would pass this check, hence the
    // unprivileged run.
    ASSERT_EQ(chmod(path.c_str(), 0200), 0);
    Outcome run = Zaqctl({"show"}, true);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("zaqctl show: " + path), std::string::npos) << run.err;
}

TEST_F(ZaqctlTest, SetChangesTheNamedValuesAndSavesTheWindowsFile) {
    const std::string before = "; mine\r\n[DATABASE]\r\nODBC=old\r\nWFD=1\r\n[VIEWER]\r\nx=1\r\n";
    windows.write("zaq.ini", before);
    work.write("zaqsettings.ini", "[DATABASE]\r\nODBC=local\r\nWFD=0\r\n");
    // Names match without regard to case, and the file keeps its own spelling: database.odbc
    // changes the ODBC line. GODOGRAPH is given before AMPLITUDE but saved after it, and sections
    // the file lacks are added at its end. The path /опт/zaq arrives as UTF-8 and is stored as the
    // cp1251 bytes EE EF F2.
    Outcome run = Zaqctl({"set", "database.odbc=new", "ZAQ.DIR=/опт/zaq", "GODOGRAPH.N#=65535",
                          "AMPLITUDE.DEFAULT=-1"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("Настройки сохранены!"), std::string::npos) << run.err;
    const std::string after = windows.read("zaq.ini");
    // The local file plays no part: WFD keeps the saved file's value. Only the named keys
    // are written, in save order.
    EXPECT_EQ(after,
              "; mine\r\n[DATABASE]\r\nODBC=new\r\nWFD=1\r\n[VIEWER]\r\nx=1\r\n"
              "[ZAQ]\r\nDIR=/\xEE\xEF\xF2/zaq\r\n[AMPLITUDE]\r\nDEFAULT=-1\r\n"
              "[GODOGRAPH]\r\nN#=65535\r\n");
    EXPECT_EQ(work.read("zaqsettings.ini"), "[DATABASE]\r\nODBC=local\r\nWFD=0\r\n");

    // With no pairs it is a usage error, and nothing changes.
    Outcome none = Zaqctl({"set"});
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("usage: zaqctl set"), std::string::npos) << none.err;
    EXPECT_EQ(none.err.find("Настройки сохранены!"), std::string::npos) << none.err;
    EXPECT_EQ(windows.read("zaq.ini"), after);
}

// Repeats are found without regard to case, and the warning uses the spelling of the later
// argument: OUT.DIR followed by out.dir is reported as out.dir. A repeat is only a warning, so the
// run still succeeds and saves.
TEST_F(ZaqctlTest, SetNamesAKeyGivenTwiceAndKeepsItsLastValue) {
    windows.write("zaq.ini",
                  "[OUT]\r\nDIR=/old\r\n[GODOGRAPH]\r\nTOTAL#=1\r\nNAME0=a\r\nDIR0=/a\r\n");
    // Other keys of one entry, or the same key in another section, are not repeats.
    Outcome distinct = Zaqctl({"set", "GODOGRAPH.NAME0=b", "GODOGRAPH.DIR0=/b", "DATA.DIR=/d"});
    EXPECT_EQ(distinct.status, 0) << distinct.err;
    EXPECT_EQ(distinct.err.find("more than once"), std::string::npos) << distinct.err;

    Outcome run = Zaqctl(
        {"set", "OUT.DIR=/first", "godograph.name0=c", "out.dir=/second", "GODOGRAPH.NAME0=d"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("zaqctl set: out.dir is given more than once: the last value counts"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("zaqctl set: GODOGRAPH.NAME0 is given more than once"),
              std::string::npos)
        << run.err;
    const std::string after = windows.read("zaq.ini");
    EXPECT_NE(after.find("DIR=/second\r\n"), std::string::npos) << after;
    EXPECT_NE(after.find("NAME0=d\r\n"), std::string::npos) << after;
}

TEST_F(ZaqctlTest, SetAddsNoKeyTheFileLacksAndKeepsItsLineEndsAndAnOverlargeCount) {
    // The count 300 is one that set would refuse if it were given, but it is not named here and
    // has to stay. DIR0 can still be changed under it, and N#, which the file lacks, must not
    // appear.
    const std::string before = "[ZAQ]\nDIR=/old\n[GODOGRAPH]\nTOTAL#=300\nNAME0=a\nDIR0=/a\n";
    windows.write("ZAQ.ini", before);
    Outcome run = Zaqctl({"set", "ZAQ.DIR=/new", "GODOGRAPH.DIR0=/b"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::string after = windows.read("ZAQ.ini");
    // A rewritten line's end is the profile file's business; nothing else may differ.
    std::erase(after, '\r');
    EXPECT_EQ(after, "[ZAQ]\nDIR=/new\n[GODOGRAPH]\nTOTAL#=300\nNAME0=a\nDIR0=/b\n");
}

TEST_F(ZaqctlTest, SetOfACountBringsBackTheEntriesBehindItAsZaqReadsThem) {
    // NAME1 and DIR1 lie behind the count of 1, so raising it to 2 makes them an entry again with
    // their old values. Lowering it removes only the entry between the new and the old count.
    // Entry 2, outside both counts, keeps its KEY_FOR_DELETE lines throughout.
    const std::string before =
        "[GODOGRAPH]\r\nTOTAL#=1\r\nNAME0=a\r\nDIR0=/a\r\nNAME1=b\r\nDIR1=/b\r\n"
        "NAME2=KEY_FOR_DELETE\r\nDIR2=KEY_FOR_DELETE\r\n";
    windows.write("ZAQ.ini", before);
    Outcome run = Zaqctl({"set", "GODOGRAPH.TOTAL#=2"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(windows.read("ZAQ.ini"),
              "[GODOGRAPH]\r\nTOTAL#=2\r\nNAME0=a\r\nDIR0=/a\r\nNAME1=b\r\nDIR1=/b\r\n"
              "NAME2=KEY_FOR_DELETE\r\nDIR2=KEY_FOR_DELETE\r\n");
    // Lowered again, the entry it drops leaves the file with its keys.
    run = Zaqctl({"set", "GODOGRAPH.TOTAL#=1"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(windows.read("ZAQ.ini"),
              "[GODOGRAPH]\r\nTOTAL#=1\r\nNAME0=a\r\nDIR0=/a\r\nNAME2=KEY_FOR_DELETE\r\n"
              "DIR2=KEY_FOR_DELETE\r\n");
}

TEST_F(ZaqctlTest, SetTouchesOnlyTheNamedKeysListEntriesIncluded) {
    // Values that would not survive a whole rewrite: a spaced password, a count with a
    // word behind it, a directory longer than its field.
    const std::string longDir = "/" + std::string(300, 'd');
    // Holds every key that show prints, so the second run below, which sets nearly all of them,
    // has no reason to add a line.
    const std::string before =
        "[DATABASE]\r\nODBC=zaq\r\nUSER=op\r\nPASSWORD= two words \r\nODBC_CSS=\r\nUSER_CSS=\r\n"
        "PASSWORD_CSS=\r\nLOCALLASTID=1\r\nWFD=0\r\nSAVETOCSSDB=0\r\n[ZAQ]\r\nDIR=" +
        longDir +
        "\r\n[DATA]\r\nDIR=\r\n[TEB]\r\nDIR=\r\n[OUT]\r\nDIR=\r\n[DIR]\r\nCSSDATAPATH=\r\n"
        "IMSREBPATH=\r\n[AMPLITUDE]\r\nDEFAULT=0\r\n[FKEXT]\r\nMODULE=\r\nWFD=\r\n"
        "[GODOGRAPH]\r\nTOTAL#=2 curves\r\nN#=0\r\nDIR=\r\nNAME0=a\r\nDIR0=/a\r\nNAME1=b\r\n"
        "DIR1=/b\r\n[PRESELECTED PHASES]\r\nTeleseismic=\r\nRegional=\r\nLocal=\r\nACTIVE=0\r\n"
        "[CSS30DATAOUTPUT]\r\nFORMAT=0\r\nDIR=\r\n[DIRSMAP]\r\n#=1\r\nNAME0=db\r\nDIR0=/l\r\n";
    windows.write("ZAQ.ini", before);
    Outcome run = Zaqctl({"set", "GODOGRAPH.NAME1=Б", "dirsmap.dir0=/mnt/l", "OUT.DIR=/o"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::string expected = before;
    // The lengths are those of the texts searched for: 7 for NAME1=b and DIR0=/l, 11 for the OUT
    // header with its DIR=. The header is part of the last search because several sections have a
    // DIR key. C1 is Б in cp1251.
    expected.replace(expected.find("NAME1=b"), 7, "NAME1=\xC1");
    expected.replace(expected.find("DIR0=/l"), 7, "DIR0=/mnt/l");
    expected.replace(expected.find("[OUT]\r\nDIR="), 11, "[OUT]\r\nDIR=/o");
    EXPECT_EQ(windows.read("ZAQ.ini"), expected);

    // Every key that show prints, set takes under the same name.
    Outcome shown = Zaqctl({"show"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    std::vector<std::string> pairs{"set"};
    for (std::size_t at = 0; at < shown.out.size();) {
        const std::size_t end = shown.out.find('\n', at);
        std::string line = shown.out.substr(at, end - at);
        at = end + 1;
        // These lines cannot be fed back: passwords print as ***, and ZAQ.DIR holds 301
        // characters, more than its field takes.
        if (line.find("PASSWORD") == std::string::npos && line.rfind("ZAQ.DIR=", 0) != 0) {
            pairs.push_back(line);
        }
    }
    // The word set, the 28 plain keys, four keys of two GODOGRAPH entries and two of one DIRSMAP
    // entry, less the three lines skipped above (both passwords and ZAQ.DIR): 32.
    EXPECT_EQ(pairs.size(), 1u + 28u + 4u + 2u - 3u);
    EXPECT_NE(std::find(pairs.begin(), pairs.end(), "GODOGRAPH.NAME1=Б"), pairs.end());
    EXPECT_NE(std::find(pairs.begin(), pairs.end(), "DIRSMAP.DIR0=/mnt/l"), pairs.end());
    // Setting the value a key already has changes no byte. TOTAL#=2 is among these pairs, yet the
    // file must still say "2 curves".
    Outcome again = Zaqctl(pairs);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(windows.read("ZAQ.ini"), expected);
}

TEST_F(ZaqctlTest, SetRefusesBadPairsWithoutEchoingTheirValuesAndWritesNothing) {
    const std::string before =
        "[DATABASE]\r\nODBC=old\r\n[GODOGRAPH]\r\nTOTAL#=1\r\nNAME0=a\r\nDIR0=/a\r\n";
    windows.write("ZAQ.ini", before);
    struct Case {
        std::string pair;
        std::string named;  // what the message names
    };
    // A pair without an equals sign or a dot has no usable name, so the message gives its
    // position: it follows DATABASE.USER=fine and is argument 2. With a count of 1, DIR1 is past
    // the last entry, and NAME01 is no spelling of an index. KEY_FOR_DELETE marks a removed entry
    // in the file, so it is refused as a value even in quotes or between blanks. The characters 中,
    // ü and 漢 do not exist in cp1251.
    const Case refused[] = {
        {"DATABASE.NOSUCH=1", "DATABASE.NOSUCH"},
        {"NOSECTION.ODBC=1", "NOSECTION.ODBC"},
        {"DATABASE.PASWORD=s3cr3t", "DATABASE.PASWORD"},
        {"DATABASE.ODBC", "argument 2"},
        {"ODBC=x", "argument 2"},
        {".ODBC=x", ".ODBC"},
        {"GODOGRAPH.DIR1=/x", "GODOGRAPH.DIR1"},
        {"GODOGRAPH.NAME01=x", "GODOGRAPH.NAME01"},
        {"GODOGRAPH.NAME0=KEY_FOR_DELETE", "GODOGRAPH.NAME0"},
        {"GODOGRAPH.NAME0=\"KEY_FOR_DELETE\"", "GODOGRAPH.NAME0"},
        {"GODOGRAPH.DIR0= KEY_FOR_DELETE\t", "GODOGRAPH.DIR0"},
        {"DATABASE.USER=s3cr3t中", "DATABASE.USER"},
        {"DATABASE.WFD=abc", "DATABASE.WFD"},
        {"DATABASE.WFD=40000", "DATABASE.WFD"},
        {"GODOGRAPH.TOTAL#=-1", "GODOGRAPH.TOTAL#"},
        {"GODOGRAPH.TOTAL#=257", "GODOGRAPH.TOTAL#"},
        {"DIRSMAP.#=300", "DIRSMAP.#"},
        {"OUT.DIR=/data/ü", "OUT.DIR"},
        {"DATABASE.PASSWORD=漢s3cr3t", "DATABASE.PASSWORD"},
        {"DATABASE.ODBC=" + std::string(64, 'x'), "DATABASE.ODBC"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.pair);
        // The good pair in front shows that set is all or nothing: one refused pair keeps the
        // valid one out of the file too.
        Outcome run = Zaqctl({"set", "DATABASE.USER=fine", c.pair});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("zaqctl set: " + c.named + ": "), std::string::npos) << run.err;
        // Even a value behind a misspelled key may be a password, so no message may repeat it.
        EXPECT_EQ(run.err.find("s3cr3t"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("nothing was written"), std::string::npos) << run.err;
        EXPECT_EQ(windows.read("ZAQ.ini"), before);
    }
    // Within the new count the entry is there to be set.
    EXPECT_EQ(Zaqctl({"set", "GODOGRAPH.TOTAL#=2", "GODOGRAPH.DIR1=/x"}).status, 0);
}

TEST_F(ZaqctlTest, SetTakesWholeDecimalNumbersOfAtMostSixDigitsWithinTheField) {
    const std::string before = "[AMPLITUDE]\r\nDEFAULT=1\r\n[GODOGRAPH]\r\nN#=1\r\n";
    struct Case {
        std::string pair;
        std::string line;  // what the file holds after it, empty when the pair is refused
    };
    // The digit limit counts leading zeros: 000007 has six digits and is saved as 7, while 0000007
    // has seven and is refused. N# takes 0 to 65535, so -0 passes and -1 does not; DEFAULT takes
    // -32768 to 32767. Accepted numbers are written in plain form, without a plus sign or leading
    // zeros.
    const Case cases[] = {
        {"GODOGRAPH.N#=+5", "N#=5\r\n"},
        {"GODOGRAPH.N#=000007", "N#=7\r\n"},
        {"GODOGRAPH.N#=-0", "N#=0\r\n"},
        {"GODOGRAPH.N#=65535", "N#=65535\r\n"},
        {"AMPLITUDE.DEFAULT=-32768", "DEFAULT=-32768\r\n"},
        {"AMPLITUDE.DEFAULT=+32767", "DEFAULT=32767\r\n"},
        {"GODOGRAPH.N#=0000007", ""},
        {"GODOGRAPH.N#=65536", ""},
        {"GODOGRAPH.N#=-1", ""},
        {"AMPLITUDE.DEFAULT=32768", ""},
        {"AMPLITUDE.DEFAULT=-32769", ""},
        {"GODOGRAPH.N#= 5", ""},
        {"GODOGRAPH.N#=5 ", ""},
        {"GODOGRAPH.N#=+-5", ""},
        {"GODOGRAPH.N#=+", ""},
        {"GODOGRAPH.N#=", ""},
        {"GODOGRAPH.N#=0x10", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pair);
        // Each case starts from the same file. Its values of 1 match none of the expected lines,
        // so a run that saved nothing cannot pass as accepted.
        windows.write("ZAQ.ini", before);
        Outcome run = Zaqctl({"set", c.pair});
        if (c.line.empty()) {
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(windows.read("ZAQ.ini"), before);
        } else {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_NE(windows.read("ZAQ.ini").find(c.line), std::string::npos)
                << windows.read("ZAQ.ini");
        }
    }
}

TEST_F(ZaqctlTest, SetOnAFileItCannotReadFailsAndWritesNothing) {
    const std::string before = "[DATABASE]\r\nODBC=old\r\n";
    const std::string path = windows.write("ZAQ.ini", before);
    for (const std::string& dir : {windows.path(), work.path(), scratch.path()}) {
        ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    }
    // Everyone may write but nobody may read, so a set that went on after the failed read could
    // really overwrite the file.
    ASSERT_EQ(chmod(path.c_str(), 0222), 0);
    Outcome run = Zaqctl({"set", "DATABASE.USER=u"}, true);
    // Without read permission back, the test itself could not compare the contents below unless it
    // ran as root.
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(path), std::string::npos) << run.err;
    EXPECT_EQ(windows.read("ZAQ.ini"), before);
}

TEST_F(ZaqctlTest, SetWithoutASettingsFileFailsAndCreatesNone) {
    Outcome run = Zaqctl({"set", "DATABASE.ODBC=x"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Файл настроек не найден:"), std::string::npos) << run.err;
    // Not even a temporary file may stay behind.
    EXPECT_TRUE(std::filesystem::is_empty(windows.path()));
}

TEST_F(ZaqctlTest, HelpListsTheCommandsAndUnknownCommandsAreRefused) {
    Outcome help = Zaqctl({"--help"});
    EXPECT_EQ(help.status, 0);
    Outcome version = Zaqctl({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("zaqctl ", 0), 0u) << version.out;
    EXPECT_NE(help.out.find("usage: zaqctl COMMAND ...\n       zaqctl [ODBC=dsn [USER=user "
                            "[PASSWORD=password]]] connect|check ...\n"),
              std::string::npos)
        << help.out;
    for (const char* command : {"show", "set", "dsn", "connect", "check"}) {
        SCOPED_TRACE(command);
        EXPECT_NE(help.out.find(std::string("  ") + command + " "), std::string::npos);
        // The command's line is followed by its exit statuses.
        const auto line = help.out.find(std::string("\n  ") + command + " ");
        // The end of the command's line. The first text after it that is not a space must be the
        // exit status, which ties the statuses to this command and not to a later one.
        const auto next = help.out.find('\n', line + 1);
        EXPECT_EQ(help.out.find("exit status: 0", next), help.out.find_first_not_of(' ', next + 1));
        // A command's own help runs nothing: set would otherwise fail without a file.
        Outcome own = Zaqctl({command, "--help"});
        EXPECT_EQ(own.status, 0);
        EXPECT_EQ(own.out.rfind("usage: zaqctl", 0), 0u) << own.out;
        EXPECT_NE(own.out.find("Exit status: 0"), std::string::npos) << own.out;
        EXPECT_EQ(own.err, "");
    }
    Outcome unknown = Zaqctl({"frobnicate"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("frobnicate"), std::string::npos);
    EXPECT_EQ(Zaqctl({}).status, 2);
}

TEST_F(ZaqctlTest, HelpNamesEveryPlaceTheSettingsFileIsLookedFor) {
    const std::string help = Zaqctl({"--help"}).out;
    // In the order they are tried.
    std::size_t at = 0;
    for (const char* place :
         {"./zaqsettings.ini", "\n  1. $WINDIR,", "\n  2. $WINEPREFIX/drive_c/windows,",
          "\n  3. $XDG_CONFIG_HOME/zaq (~/.config/zaq", "\n  4. ~/.wine/drive_c/windows,",
          "\n  5. $XDG_CONFIG_HOME/zaq (~/.config/zaq) otherwise"}) {
        // Each search starts where the last place was found, so a place listed out of order is not
        // found and the test stops there.
        at = help.find(place, at);
        ASSERT_NE(at, std::string::npos) << place << "\n" << help;
    }
}

TEST_F(ZaqctlTest, OnlyTheCommandsThatTakeConnectionWordsOfferThemInTheirUsage) {
    const std::pair<const char*, const char*> usages[] = {
        {"show", "usage: zaqctl show [--verbose]\n"},
        {"set", "usage: zaqctl set SECTION.KEY=VALUE ...\n"},
        {"dsn", "usage: zaqctl dsn\n"},
        {"connect",
         "usage: zaqctl [ODBC=dsn [USER=user [PASSWORD=password]]] connect [--json] "
         "[zaq|css]\n"},
        {"check",
         "usage: zaqctl [ODBC=dsn [USER=user [PASSWORD=password]]] check [--dry-run] "
         "[--json] [--verbose]\n"},
    };
    for (const auto& [command, usage] : usages) {
        const std::string out = Zaqctl({command, "--help"}).out;
        // The text is compared from its first character, so connection words offered by show, set
        // or dsn would break the match.
        EXPECT_TRUE(out.starts_with(usage)) << out;
    }
}

TEST_F(ZaqctlTest, ConnectionWordsThatLoadingPassesOverAreNamedOnStderr) {
    // No data source anywhere: the connection fails at once, and the words are all that count.
    scratch.write("odbc.ini", "");
    scratch.write("odbcinst.ini", "");
    // Points the ODBC driver manager at the empty files above, so data sources configured on the
    // machine cannot make the connection succeed.
    test::ScopedEnv odbcini("ODBCINI", scratch.file("odbc.ini").c_str());
    test::ScopedEnv odbcsysini("ODBCSYSINI", scratch.path().c_str());
    windows.write("ZAQ.ini", "[DATABASE]\r\nODBC=zq_none\r\n");
    const std::string user = "zaqctl: USER= without ODBC= before it is ignored";
    const std::string password = "zaqctl: PASSWORD= without USER= before it is ignored";
    struct Case {
        std::vector<std::string> words;
        std::vector<std::string> warnings;
    };
    // A word counts only after the one it depends on. USER= placed before ODBC= is passed over
    // although ODBC= follows, and a USER= that was itself ignored does not help the PASSWORD=
    // after it, so the second case gets both warnings.
    const Case cases[] = {
        {{"USER=op"}, {user}},
        {{"user=op", "PASSWORD=pw"}, {user, password}},
        {{"USER=op", "ODBC=zq_none"}, {user}},
        {{"ODBC=zq_none", "PASSWORD=pw"}, {password}},
        {{"ODBC=zq_none", "USER=op", "PASSWORD=pw"}, {}},
        {{"ODBC=zq_none"}, {}},
    };
    for (const Case& c : cases) {
        for (const char* command : {"connect", "check"}) {
            std::vector<std::string> arguments = c.words;
            arguments.push_back(command);
            SCOPED_TRACE(c.words.front() + " " + command);
            Outcome run = Zaqctl(arguments);
            EXPECT_NE(run.status, 0);
            // Both warnings are looked for in every run, so one that appears without cause fails
            // the test just as a missing one does.
            for (const std::string& warning : {user, password}) {
                const bool expected =
                    std::find(c.warnings.begin(), c.warnings.end(), warning) != c.warnings.end();
                EXPECT_EQ(run.err.find(warning) != std::string::npos, expected) << run.err;
            }
        }
    }
}

}  // namespace
}  // namespace zaq
