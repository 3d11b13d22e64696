/*
 * Checks how the global settings record is filled from ini files and the command line and then
 * written back, using real files in two temporary directories and a scripted platform that
 * collects message boxes. A typical test writes ZAQ.ini, reads the start settings, edits the
 * record as the operator would, saves, and compares the file's bytes. Reading and saving often go
 * through different store objects, so the result rests on state that outlives a store; the fixture
 * resets the record around a test. Several tests rewrite the file between read and save to play
 * another program.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ProcessInfo.h"
#include "settings/ListEditing.h"
#include "settings/ProfileFile.h"
#include "settings/Settings.h"
#include "settings/SettingsDump.h"
#include "store/CSettingsStore.h"
#include "support/FileSizeLimit.h"
#include "support/ScriptedPlatform.h"
#include "support/TempDir.h"

namespace zaq {
namespace {

using test::ScopedEnv;
using test::ScriptedPlatform;
using test::TempDir;

// Counts direct entries only. The save tests use it to show that no second spelling of the name
// and no leftover temporary file appeared beside the ini file.
int EntriesIn(const std::string& directory) {
    int entries = 0;
    for (auto& entry : std::filesystem::directory_iterator(directory)) {
        (void)entry;
        ++entries;
    }
    return entries;
}

// A Windows directory and a working directory of their own, and a fresh record.
class StoreTest : public ::testing::Test {
protected:
    // The old working directory is captured in the initializer list, before the body changes it;
    // the destructor depends on that value.
    StoreTest() : m_windir("WINDIR", windows.path().c_str()), m_oldCwd(WorkingDirectory()) {
        EXPECT_EQ(chdir(work.path().c_str()), 0);
        SetProgramName("zaqsettings");
        RecordCommandLine({"zaqsettings"});
        ResetGlobalSettings();
    }
    // This body runs before the members are destroyed, so the process has already left the work
    // directory when its TempDir goes away.
    ~StoreTest() override {
        EXPECT_EQ(chdir(m_oldCwd.c_str()), 0);
        ResetGlobalSettings();
        RecordCommandLine({"zaqsettings"});
    }

    // Must stay declared before m_windir, whose initializer uses this directory's path; members
    // are built in declaration order and destroyed in reverse.
    TempDir windows;
    TempDir work;
    ScriptedPlatform platform;

private:
    ScopedEnv m_windir;
    std::string m_oldCwd;
};

// With no file on disk the store gives the fixed spellings ZAQ.ini and zaqsettings.ini; once a
// file exists, its own spelling on disk wins.
TEST_F(StoreTest, PathsAreTheWindowsAndWorkingDirectoryFilesWhateverTheirCase) {
    {
        CSettingsStore store;
        EXPECT_EQ(store.WindowsDirectoryFile(), windows.file("ZAQ.ini"));
        EXPECT_EQ(store.LocalFile(), work.file("zaqsettings.ini"));
    }
    windows.write("zaq.INI", "");
    work.write("ZaqSettings.ini", "");
    // A new store is built after the files are written, so the test does not depend on when a
    // store looks up the names.
    CSettingsStore store;
    EXPECT_EQ(store.WindowsDirectoryFile(), windows.file("zaq.INI"));
    EXPECT_EQ(store.LocalFile(), work.file("ZaqSettings.ini"));
}

// The save is asked for zaq.ini while the disk holds Zaq.INI. On a case-sensitive file system a
// plain open would make a second file, which the count of 1 rules out.
TEST_F(StoreTest, SaveWritesTheOneExistingFileWhateverTheCaseOfItsName) {
    windows.write("Zaq.INI", "[VIEWER]\r\nx=1\r\n");
    GlobalSettings().dataSource = "saved";
    ASSERT_TRUE(CSettingsStore().SaveSettings(windows.file("zaq.ini")));
    EXPECT_EQ(EntriesIn(windows.path()), 1);
    EXPECT_NE(windows.read("Zaq.INI").find("ODBC=saved\r\n"), std::string::npos);
}

// Both files start with the same content, so the test does not care which one is picked. It
// requires only that saving and reading pick the same one; otherwise the read would return "old".
TEST_F(StoreTest, WithTwoSpellingsOnDiskWhatIsSavedIsWhatIsReadNext) {
    windows.write("ZAQ.ini", "[DATABASE]\r\nODBC=old\r\n");
    windows.write("zaq.ini", "[DATABASE]\r\nODBC=old\r\n");
    GlobalSettings().dataSource = "saved";
    ASSERT_TRUE(CSettingsStore().SaveSettings(WindowsDirectory() + "/zaq.ini"));
    ResetGlobalSettings();
    CSettingsStore().ReadFromFiles();
    EXPECT_EQ(GlobalSettings().dataSource, "saved");
}

TEST_F(StoreTest, SaveReportsSuccessOnlyAfterTheFileWasReplaced) {
    windows.write("ZAQ.ini", "");
    ASSERT_TRUE(CSettingsStore().SaveSettings(windows.file("ZAQ.ini")));
    // ASSERT rather than EXPECT, because indexing boxes[0] below is undefined when no box was
    // shown.
    ASSERT_EQ(platform.boxes.size(), 1u);
    const auto& box = platform.boxes[0];
    EXPECT_EQ(box.text, "Настройки сохранены!");
    EXPECT_EQ(box.caption, "Сохранение настроек...");
    EXPECT_EQ(box.icon, MessageIcon::Information);
    EXPECT_EQ(box.buttons, MessageButtons::Ok);
    EXPECT_EQ(box.owner, MessageOwner::None);
    // The file was empty before, so finding this key proves that the record really reached the
    // disk before success was reported.
    EXPECT_NE(windows.read("ZAQ.ini").find("LOCALLASTID=1\r\n"), std::string::npos);
}

// A save updates a file that already exists. When there is none it returns false, names the path
// in an error box, and leaves the directory empty.
TEST_F(StoreTest, SaveToAMissingFileSaysSoAndCreatesNothing) {
    EXPECT_FALSE(CSettingsStore().SaveSettings(windows.file("zaq.ini")));
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].text, "Файл настроек не найден:\r\n" + windows.file("zaq.ini"));
    EXPECT_EQ(platform.boxes[0].icon, MessageIcon::Error);
    EXPECT_EQ(EntriesIn(windows.path()), 0);
}

TEST_F(StoreTest, AFailedWriteKeepsTheOldBytesAndTellsThePathAndReason) {
    const std::string old = "[DATABASE]\r\nODBC=old\r\n";
    windows.write("ZAQ.ini", old);
    // This one value is 200 bytes, more than the 100-byte limit below, so the new content cannot
    // fit whatever else is written. The old content is 22 bytes and does.
    GlobalSettings().zaqDirectory = std::string(200, 'z');
    // A file-size limit makes the write fail part-way, as a full disk does.
    const bool ok = [&] {
        // The limit object lives only inside the lambda, so it is gone before the checks below
        // read files or print failures.
        test::FileSizeLimit limit(100);
        EXPECT_TRUE(limit.holds());
        return CSettingsStore().SaveSettings(windows.file("ZAQ.ini"));
    }();

    EXPECT_FALSE(ok);
    EXPECT_EQ(windows.read("ZAQ.ini"), old);
    // One entry means that the failed attempt left no partial file next to the old one.
    EXPECT_EQ(EntriesIn(windows.path()), 1);
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].icon, MessageIcon::Error);
    EXPECT_NE(platform.boxes[0].text.find(windows.file("ZAQ.ini")), std::string::npos);
    // glibc's Russian words for EFBIG.
    EXPECT_NE(platform.boxes[0].text.find("Файл слишком велик"), std::string::npos);
}

// Adds the sources one at a time, from none to both files, and resets the record between reads so
// that a value from the previous round cannot pass for a new one.
TEST_F(StoreTest, ReadFromFilesPrefersTheLocalFileThenTheWindowsFileThenTheDefaults) {
    CSettingsStore store;
    EXPECT_EQ(store.ReadFromFiles(), CSettingsStore::Source::Defaults);
    EXPECT_EQ(GlobalSettings().dataSource, "ZAQ");
    EXPECT_EQ(GlobalSettings().user, "ZAQ");
    EXPECT_EQ(GlobalSettings().password, kFactoryPassword);
    EXPECT_STREQ(kFactoryPassword, "DFY");

    ResetGlobalSettings();
    windows.write("ZAQ.ini", "[DATABASE]\r\nODBC=win\r\n");
    EXPECT_EQ(store.ReadFromFiles(), CSettingsStore::Source::WindowsDirectoryFile);
    EXPECT_EQ(GlobalSettings().dataSource, "win");
    // Once a file is found, a key it lacks reads as empty. The factory password belongs to the
    // case with no file at all.
    EXPECT_TRUE(GlobalSettings().password.empty());

    ResetGlobalSettings();
    work.write("zaqsettings.ini", "[ZAQ]\r\nDIR=/local\r\n");
    EXPECT_EQ(CSettingsStore().ReadFromFiles(), CSettingsStore::Source::LocalFile);
    // The sources are not merged: ZAQ.ini still says ODBC=win, but the local file has no ODBC key,
    // so the value is empty.
    EXPECT_TRUE(GlobalSettings().dataSource.empty());
    EXPECT_EQ(GlobalSettings().zaqDirectory, "/local");
}

// The connection Load goes on to open: the record's three values after the start settings.
std::string Connection() {
    // Empty parts stay visible in the joined text: "D//" is data source D with no user and no
    // password.
    const Settings& s = GlobalSettings();
    return s.dataSource.str() + "/" + s.user.str() + "/" + s.password.str();
}

// Two choices are checked together: one file, or the defaults, supplies the settings, while an
// ODBC word on the command line replaces the whole connection. With only ODBC=dsn given, the
// file's wu and wp are not used and the result is "DSN//".
TEST_F(StoreTest, StartSettingsTakeOneSourceAndTheConnectionLoadOpens) {
    struct Case {
        const char* name;
        std::vector<std::string> commandLine;
        bool local, windowsFile;
        std::string connection;
        std::string zaqDirectory;
    };
    // Latin values from the command line come out in upper case, values from files keep theirs. In
    // the last row the word is converted to Windows-1251, where E1 E0 E7 E0 are the same
    // lower-case letters.
    const Case cases[] = {
        {"defaults", {}, false, false, "ZAQ/ZAQ/DFY", ""},
        {"windows file", {}, false, true, "win/wu/wp", "/win"},
        {"local file only", {}, true, true, "loc//", "/loc"},
        {"command line names the connection, the file the rest",
         {"odbc=dsn", "user=me", "password=pw", "chkdb"},
         true,
         true,
         "DSN/ME/PW",
         "/loc"},
        {"command line with the file's settings", {"ODBC=dsn"}, false, true, "DSN//", "/win"},
        {"USER before ODBC is not seen", {"USER=u", "ODBC=d"}, false, false, "D//", ""},
        {"PASSWORD without USER is not seen", {"ODBC=d", "PASSWORD=p"}, false, false, "D//", ""},
        {"Cyrillic stays as it is", {"odbc=база"}, false, false, "\xE1\xE0\xE7\xE0//", ""},
    };
    for (const auto& c : cases) {
        ResetGlobalSettings();
        // Both files from the previous row are removed first; remove only returns false when there
        // is nothing to delete, so the first pass is fine.
        std::filesystem::remove(windows.file("ZAQ.ini"));
        std::filesystem::remove(work.file("zaqsettings.ini"));
        if (c.windowsFile) {
            windows.write(
                "ZAQ.ini",
                "[DATABASE]\r\nODBC=win\r\nUSER=wu\r\nPASSWORD=wp\r\n[ZAQ]\r\nDIR=/win\r\n");
        }
        if (c.local) {
            work.write("zaqsettings.ini", "[DATABASE]\r\nODBC=loc\r\n[ZAQ]\r\nDIR=/loc\r\n");
        }
        // The first element is the program's own name, as in argv, and the row's words follow it.
        std::vector<std::string> arguments{"zaqsettings"};
        arguments.insert(arguments.end(), c.commandLine.begin(), c.commandLine.end());
        RecordCommandLine(arguments);
        CSettingsStore().ReadStartSettings();
        EXPECT_EQ(Connection(), c.connection) << c.name;
        EXPECT_EQ(GlobalSettings().zaqDirectory, c.zaqDirectory) << c.name;
        EXPECT_EQ(GlobalSettings().lastIdSource, 1) << c.name;
    }
}

// Covers three limits of the command line: a value ends at the first blank, it keeps at most 63
// characters, and the text is searched only up to a fixed length.
TEST_F(StoreTest, StartSettingsTakeAValueUpToTheBlankAndCutLongOnes) {
    RecordCommandLine({"zaqsettings", "ODBC=d", "USER=u", "PASSWORD=secret", "more", "words"});
    CSettingsStore().ReadStartSettings();
    EXPECT_EQ(GlobalSettings().password, "SECRET");

    ResetGlobalSettings();
    RecordCommandLine({"zaqsettings", "ODBC=" + std::string(100, 'd')});
    CSettingsStore().ReadStartSettings();
    EXPECT_EQ(GlobalSettings().dataSource, std::string(63, 'D'));

    // The command line is looked at in 255 characters only.
    ResetGlobalSettings();
    // The 240 x's, a blank and "ODBC=" take 246 characters, which leaves 9 of the 255 for the
    // value: ABCDEFGHI. The program's name is not counted.
    RecordCommandLine({"zaqsettings", std::string(240, 'x'), "ODBC=abcdefghijkl"});
    CSettingsStore().ReadStartSettings();
    EXPECT_EQ(GlobalSettings().dataSource, "ABCDEFGHI");
}

// A well-filled file whose bytes the tests compare after a save. A value edited through
// ReplaceOnce has to be unique together with its key, which is why the many DIR keys hold
// different paths. Curves are numbered from 0, so N#=1 selects the one named b.
constexpr const char* kStationFile =
    "[DATABASE]\r\nODBC=zaq_pg\r\nUSER=Operator\r\nPASSWORD=Secret\r\nODBC_CSS=css\r\n"
    "USER_CSS=cu\r\nPASSWORD_CSS=cp\r\nLOCALLASTID=0\r\nWFD=1\r\nSAVETOCSSDB=1\r\n"
    "[ZAQ]\r\nDIR=/opt/zaq\r\n[DATA]\r\nDIR=/data\r\n[TEB]\r\nDIR=/teb\r\n[OUT]\r\nDIR=/out\r\n"
    "[DIR]\r\nCSSDATAPATH=/css\r\nIMSREBPATH=/reb\r\n[AMPLITUDE]\r\nDEFAULT=1\r\n"
    "[FKEXT]\r\nMODULE=/fk/fk\r\nWFD=/fk/x\r\n"
    "[GODOGRAPH]\r\nTOTAL#=2\r\nN#=1\r\nDIR=/g\r\nNAME0=a\r\nDIR0=/g/a\r\nNAME1=b\r\nDIR1=/g/b\r\n"
    "[PRESELECTED PHASES]\r\nTeleseismic=P;\r\nRegional=Pn;\r\nLocal=Pg;\r\nACTIVE=1\r\n"
    "[CSS30DATAOUTPUT]\r\nFORMAT=2\r\nDIR=/css/out\r\n"
    "[DIRSMAP]\r\n#=1\r\nNAME0=arch\r\nDIR0=/arch\r\n";

// The command line turns the connection into upper case in the record, but that is not an
// operator's change. The save must therefore not write ZAQ_PG over the stored zaq_pg.
TEST_F(StoreTest, StartedByZaqWithConnectionWordsASaveChangesOnlyWhatTheOperatorChanged) {
    windows.write("ZAQ.ini", kStationFile);
    RecordCommandLine({"zaqsettings", "zaq", "ODBC=zaq_pg", "USER=Operator", "PASSWORD=Secret"});
    CSettingsStore().ReadStartSettings();
    EXPECT_EQ(Connection(), "ZAQ_PG/OPERATOR/SECRET");
    // The pages show the file's settings, not defaults.
    EXPECT_EQ(GlobalSettings().cssDataSource, "css");
    EXPECT_EQ(GlobalSettings().curveCount, 2);
    EXPECT_EQ(GlobalSettings().curves[1].directory, "/g/b");

    // This is the single edit, so exactly one line of the file may differ after the save.
    GlobalSettings().dataDirectory = "/data2";
    ASSERT_TRUE(CSettingsStore().SaveSettings(WindowsDirectory() + "/zaq.ini"));
    // The stored spelling of the connection stays; only the changed key differs.
    EXPECT_EQ(windows.read("ZAQ.ini"),
              test::ReplaceOnce(kStationFile, "DIR=/data\r\n", "DIR=/data2\r\n"));

    // Changed on the database page, the connection is written as the operator left it.
    GlobalSettings().password = "NewSecret";
    ASSERT_TRUE(CSettingsStore().SaveSettings(WindowsDirectory() + "/zaq.ini"));
    // The edited password keeps its mixed case; only words from the command line are raised. The
    // leading line break ties the match to a whole line.
    EXPECT_NE(windows.read("ZAQ.ini").find("\r\nPASSWORD=NewSecret\r\n"), std::string::npos);
}

// The window shows the local file, but the save goes to ZAQ.ini. Values are compared with
// ZAQ.ini's own, so the local differences are written there along with the operator's edits.
TEST_F(StoreTest, WithALocalFileASaveWritesWhatTheWindowShowsWhereItDiffersFromTheWindowsFile) {
    windows.write("ZAQ.ini", kStationFile);
    // The local copy differs in three places: the data source, the results directory and the first
    // curve. Everything else matches ZAQ.ini byte for byte, so the expected result can be built
    // from this text.
    std::string local = test::ReplaceOnce(kStationFile, "ODBC=zaq_pg\r\n", "ODBC=test_db\r\n");
    local = test::ReplaceOnce(local, "[OUT]\r\nDIR=/out\r\n", "[OUT]\r\nDIR=/tmp/out\r\n");
    local = test::ReplaceOnce(local, "NAME0=a\r\nDIR0=/g/a\r\n", "NAME0=L\r\nDIR0=/l\r\n");
    work.write("zaqsettings.ini", local);
    CSettingsStore().ReadStartSettings();
    EXPECT_EQ(GlobalSettings().resultsDirectory, "/tmp/out");
    GlobalSettings().tebDirectory = "/teb2";
    GlobalSettings().curves[0].directory = "/l2";
    ASSERT_TRUE(CSettingsStore().SaveSettings(WindowsDirectory() + "/zaq.ini"));
    // The local file's values and the operator's edits; keys equal to ZAQ.ini's keep their bytes.
    std::string expected = test::ReplaceOnce(local, "DIR=/teb\r\n", "DIR=/teb2\r\n");
    expected = test::ReplaceOnce(expected, "DIR0=/l\r\n", "DIR0=/l2\r\n");
    EXPECT_EQ(windows.read("ZAQ.ini"), expected);
}

// The record still holds N#=1 and the old Local phases when the second save runs. Since the
// operator touched neither, the save must leave the other program's newer values alone.
TEST_F(StoreTest, WhatZaqWritesBetweenSavesSurvivesTheNextSave) {
    windows.write("ZAQ.ini", kStationFile);
    CSettingsStore().ReadStartSettings();
    GlobalSettings().outputFormat = 0;
    ASSERT_TRUE(CSettingsStore().SaveSettings(windows.file("ZAQ.ini")));
    // The first save is checked on its own, because its result is the base against which the
    // second one's changes are judged.
    const std::string first = test::ReplaceOnce(kStationFile, "FORMAT=2\r\n", "FORMAT=0\r\n");
    ASSERT_EQ(windows.read("ZAQ.ini"), first);

    // ZAQ selects another curve and stores a phase set of its own.
    const std::string zaqs = test::ReplaceOnce(test::ReplaceOnce(first, "N#=1\r\n", "N#=0\r\n"),
                                               "Local=Pg;\r\n", "Local=Pg;Sg;\r\n");
    windows.write("ZAQ.ini", zaqs);
    GlobalSettings().activePhaseSet = 3;
    ASSERT_TRUE(CSettingsStore().SaveSettings(windows.file("ZAQ.ini")));
    EXPECT_EQ(windows.read("ZAQ.ini"), test::ReplaceOnce(zaqs, "ACTIVE=1\r\n", "ACTIVE=3\r\n"));
}

// Edits must follow a curve, not its index. AK135 is entry 1 in the record but entry 0 in the file
// by the time of the save, and its new directory has to land in DIR0.
TEST_F(StoreTest, ASaveAppliesTheOperatorsEditsToTheirCurvesAndSaysWhatItMerged) {
    // IASP91, AK135 and Местный, as loaded.
    const std::string mestny = "\xCC\xE5\xF1\xF2\xED\xFB\xE9";
    const std::string loaded =
        "[FKEXT]\r\nMODULE=/fk\r\n[GODOGRAPH]\r\nTOTAL#=3\r\nN#=2\r\n"
        "NAME0=IASP91\r\nDIR0=/i\r\nNAME1=AK135\r\nDIR1=/ak\r\nNAME2=" +
        mestny + "\r\nDIR2=/m\r\n";
    windows.write("ZAQ.ini", loaded);
    CSettingsStore().ReadStartSettings();
    // Another program deletes IASP91 and moves Местный's directory.
    const std::string theirs =
        "[FKEXT]\r\nMODULE=/fk\r\n[GODOGRAPH]\r\nTOTAL#=2\r\nN#=1\r\n"
        "NAME0=AK135\r\nDIR0=/ak\r\nNAME1=" +
        mestny + "\r\nDIR1=/m2\r\n";
    windows.write("ZAQ.ini", theirs);
    // The operator edits AK135's directory and Местный's name.
    GlobalSettings().curves[1].directory = "/ak2";
    GlobalSettings().curves[2].name = "Local";
    ASSERT_TRUE(CSettingsStore().SaveSettings(windows.file("ZAQ.ini")));
    ProfileFile saved(windows.read("ZAQ.ini"));
    // IASP91 stays deleted: the operator did not touch it, so the save does not bring it back from
    // the record.
    EXPECT_EQ(saved.ReadText("GODOGRAPH", "TOTAL#", "", 256), "2");
    EXPECT_EQ(saved.ReadText("GODOGRAPH", "NAME0", "", 256), "AK135");
    EXPECT_EQ(saved.ReadText("GODOGRAPH", "DIR0", "", 256), "/ak2");
    EXPECT_EQ(saved.ReadText("GODOGRAPH", "NAME1", "", 256), "Local");
    // Both sides changed this curve, the operator its name and the other program its directory.
    // The operator's entry is written whole, so /m replaces /m2.
    EXPECT_EQ(saved.ReadText("GODOGRAPH", "DIR1", "", 256), "/m");
    // The selected curve is the same one as before; its index drops from 2 to 1 because an entry
    // before it is gone.
    EXPECT_EQ(saved.ReadText("GODOGRAPH", "N#", "", 256), "1");
    EXPECT_FALSE(saved.HasKey("GODOGRAPH", "NAME2"));
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].caption, "Сохранение настроек...");
    EXPECT_EQ(platform.boxes[0].text,
              "Настройки сохранены!\r\nИзменения другой программы объединены с вашими: "
              "список годографов.");

    // The record is now the file's; the next save starts from it. The other program then
    // removes FKEXT.MODULE, and a save of another key leaves it removed.
    EXPECT_EQ(GlobalSettings().curveCount, 2);
    EXPECT_EQ(GlobalSettings().curves[1].name, "Local");
    std::string without = windows.read("ZAQ.ini");
    // 12 is the length of "MODULE=/fk" plus the two line-end characters, so the whole line goes.
    without.erase(without.find("MODULE=/fk\r\n"), 12);
    windows.write("ZAQ.ini", without);
    GlobalSettings().resultsDirectory = "/out2";
    ASSERT_TRUE(CSettingsStore().SaveSettings(windows.file("ZAQ.ini")));
    const std::string second = windows.read("ZAQ.ini");
    EXPECT_EQ(second.find("MODULE="), std::string::npos) << second;
    EXPECT_NE(second.find("[OUT]\r\nDIR=/out2\r\n"), std::string::npos) << second;
    // Boxes pile up over the test, so back() is the second save's. Its text has no merge note,
    // although the file had lost a key since the last save.
    EXPECT_EQ(platform.boxes.back().text, "Настройки сохранены!");
}

TEST_F(StoreTest, AWindowFilledFromNoFileSavesOnlyTheOperatorsChangesOverTheFileFoundThen) {
    // The window started without a readable file to show: nothing ZAQ.ini holds by the time
    // of the save was ever on screen, so none of it counts as deleted by the operator.
    enum class Start { NoFile, UnreadableWindowsFile, UnreadableLocalFile };
    for (const Start start :
         {Start::NoFile, Start::UnreadableWindowsFile, Start::UnreadableLocalFile}) {
        SCOPED_TRACE(static_cast<int>(start));
        ResetGlobalSettings();
        std::filesystem::remove(windows.file("ZAQ.ini"));
        std::filesystem::remove(work.file("zaqsettings.ini"));
        // A sparse file past the size limit: it exists, and it is refused unread.
        auto unreadable = [](const std::string& path) {
            // 513 shifted left by 20 is 513 MiB. Extending an empty file this way sets its size
            // without writing that much data.
            std::filesystem::resize_file(std::filesystem::path(path), (std::uintmax_t{513} << 20));
        };
        if (start == Start::UnreadableWindowsFile) {
            unreadable(windows.write("ZAQ.ini", ""));
        }
        if (start == Start::UnreadableLocalFile) {
            unreadable(work.write("zaqsettings.ini", ""));
            // ZAQ.ini is readable in this round, yet an error is still expected below: a refused
            // local file has to be reported, not silently passed over.
            windows.write("ZAQ.ini", kStationFile);
        }
        CSettingsStore store;
        store.ReadStartSettings();
        EXPECT_EQ(store.ReadError().has_value(), start != Start::NoFile);
        std::filesystem::remove(work.file("zaqsettings.ini"));
        // Puts a normal file in place after the start, replacing the oversized one in the second
        // round. This is the content that the window never showed.
        windows.write("ZAQ.ini", kStationFile);

        GlobalSettings().tebDirectory = "/teb2";
        ASSERT_TRUE(CSettingsStore().SaveSettings(windows.file("ZAQ.ini")));
        // In the NoFile round the record holds the default data source ZAQ, yet the file's zaq_pg
        // must survive, because only the TEB directory was edited.
        EXPECT_EQ(windows.read("ZAQ.ini"),
                  test::ReplaceOnce(kStationFile, "DIR=/teb\r\n", "DIR=/teb2\r\n"));
    }
}

TEST_F(StoreTest, ASaveThatWouldOverfillAListIsRefusedAndLeavesTheFileAsItWas) {
    // 255 curves as loaded; ZAQ adds one and the operator adds one: 257 have no room.
    auto file = [](int curves) {
        std::string text = "[GODOGRAPH]\r\nTOTAL#=" + std::to_string(curves) + "\r\nN#=0\r\n";
        for (int i = 0; i < curves; ++i) {
            text += "NAME" + std::to_string(i) + "=c" + std::to_string(i) + "\r\nDIR" +
                    std::to_string(i) + "=/c" + std::to_string(i) + "\r\n";
        }
        return text;
    };
    windows.write("ZAQ.ini", file(255));
    CSettingsStore().ReadStartSettings();
    const std::string theirs = file(256);
    windows.write("ZAQ.ini", theirs);
    // The operator's own list still has room here, 255 + 1 = 256. The overflow appears only when
    // the save combines it with the other program's entry.
    ASSERT_TRUE(AppendCurve(GlobalSettings(), "mine", "/mine"));

    EXPECT_FALSE(CSettingsStore().SaveSettings(windows.file("ZAQ.ini")));
    EXPECT_EQ(windows.read("ZAQ.ini"), theirs);
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].icon, MessageIcon::Error);
    EXPECT_EQ(platform.boxes[0].text,
              "Не удалось сохранить настройки:\r\nсписок годографов: вместе с записями другой "
              "программы в нём было бы 257 записей, а помещается 256. Удалите лишние записи и "
              "сохраните снова.");
    // Nothing of the operator's is lost: the record still holds the new curve.
    EXPECT_EQ(GlobalSettings().curveCount, 256);
    EXPECT_EQ(GlobalSettings().curves[255].name, "mine");
}

TEST_F(StoreTest, ASecondSaveAppliesTheOperatorsEditsToTheEntriesTheFirstSaveLeft) {
    // A curve's directory is its name after a slash, so an edited entry stands out: A=/A is
    // untouched, B=/b2 is not.
    auto file = [](const std::vector<std::string>& curves, int current) {
        std::string text = "[GODOGRAPH]\r\nTOTAL#=" + std::to_string(curves.size()) +
                           "\r\nN#=" + std::to_string(current) + "\r\n";
        for (std::size_t i = 0; i < curves.size(); ++i) {
            text += "NAME" + std::to_string(i) + "=" + curves[i] + "\r\nDIR" + std::to_string(i) +
                    "=/" + curves[i] + "\r\n";
        }
        return text;
    };
    // Renders the saved list as "N#: name=dir ...", so order, content and selection are checked in
    // one comparison. A missing name or directory shows as "?".
    auto listed = [&] {
        const ProfileFile saved(windows.read("ZAQ.ini"));
        std::string text = saved.ReadText("GODOGRAPH", "N#", "", 256) + ":";
        const int count = std::stoi(saved.ReadText("GODOGRAPH", "TOTAL#", "0", 256));
        for (int i = 0; i < count; ++i) {
            text += " " + saved.ReadText("GODOGRAPH", "NAME" + std::to_string(i), "?", 256) + "=" +
                    saved.ReadText("GODOGRAPH", "DIR" + std::to_string(i), "?", 256);
        }
        return text;
    };
    windows.write("ZAQ.ini", file({"A", "B", "C"}, 2));
    CSettingsStore().ReadStartSettings();
    // ZAQ appends P; the operator moves B.
    windows.write("ZAQ.ini", file({"A", "B", "C", "P"}, 2));
    GlobalSettings().curves[1].directory = "/b2";
    ASSERT_TRUE(CSettingsStore().SaveSettings(windows.file("ZAQ.ini")));
    EXPECT_EQ(listed(), "2: A=/A B=/b2 C=/C P=/P");
    // The record took over P from the file. The second round relies on this when it edits index 3.
    EXPECT_EQ(GlobalSettings().curveCount, 4);
    // ZAQ then deletes A and selects P; the operator moves P and deletes C.
    windows.write("ZAQ.ini",
                  "[GODOGRAPH]\r\nTOTAL#=3\r\nN#=2\r\nNAME0=B\r\nDIR0=/b2\r\nNAME1=C\r\n"
                  "DIR1=/C\r\nNAME2=P\r\nDIR2=/P\r\n");
    // P is edited before C is deleted, while index 3 still refers to it.
    GlobalSettings().curves[3].directory = "/p2";
    ASSERT_TRUE(DeleteCurve(GlobalSettings(), 2));
    ASSERT_TRUE(CSettingsStore().SaveSettings(windows.file("ZAQ.ini")));
    // A was removed by ZAQ and C by the operator, which leaves B and P. ZAQ's selection of P moves
    // from index 2 to 1 with it.
    EXPECT_EQ(listed(), "1: B=/b2 P=/p2");
}

}  // namespace
}  // namespace zaq
