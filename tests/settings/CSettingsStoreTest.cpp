/*
 * Checks how settings are found, read, saved and used to connect. The fixture gives each test its
 * own Windows and working directories through WINDIR and chdir, and resets the global settings
 * record that the store reads into and saves from. Message boxes are collected by a scripted
 * platform and database calls by a recording link, so the tests can compare what the user was told
 * and what was asked of the database. Load takes its values from the command line, a file or the
 * defaults, then tries to connect once.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ProcessInfo.h"
#include "settings/CSettingsStore.h"
#include "settings/DatabaseLink.h"
#include "settings/Settings.h"
#include "settings/SettingsDump.h"
#include "support/ScriptedPlatform.h"
#include "support/TempDir.h"

namespace zaq {
namespace {

using test::ScopedEnv;
using test::ScriptedPlatform;
using test::TempDir;

// Counts direct entries of any kind, so a second spelling of a settings file or a leftover
// temporary file shows up in the number.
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
    // Members are built in declaration order: windows must exist before m_windir takes its path,
    // and m_oldCwd is read before the body changes directory.
    StoreTest() : m_windir("WINDIR", windows.path().c_str()), m_oldCwd(WorkingDirectory()) {
        EXPECT_EQ(chdir(work.path().c_str()), 0);
        // The local settings file is named after the program, so this makes it zaqsettings.ini.
        SetProgramName("zaqsettings");
        RecordCommandLine({"zaqsettings"});
        ResetGlobalSettings();
    }
    // Runs before the members are destroyed, so the process has left the work folder by the time
    // its TempDir goes. The record and command line are process-wide and would otherwise carry
    // over into the next test.
    ~StoreTest() override {
        EXPECT_EQ(chdir(m_oldCwd.c_str()), 0);
        ResetGlobalSettings();
        RecordCommandLine({"zaqsettings"});
    }

    TempDir windows;
    TempDir work;
    ScriptedPlatform platform;

private:
    ScopedEnv m_windir;
    std::string m_oldCwd;
};

TEST_F(StoreTest, PathsAreTheWindowsAndWorkingDirectoryFilesWhateverTheirCase) {
    {
        // With no file on disk the store falls back to fixed spellings, ZAQ.ini and
        // zaqsettings.ini; once a file exists, its own spelling is used.
        CSettingsStore store;
        EXPECT_EQ(store.WindowsDirectoryFile(), windows.file("ZAQ.ini"));
        EXPECT_EQ(store.LocalFile(), work.file("zaqsettings.ini"));
    }
    windows.write("zaq.INI", "");
    work.write("ZaqSettings.ini", "");
    CSettingsStore store;
    EXPECT_EQ(store.WindowsDirectoryFile(), windows.file("zaq.INI"));
    EXPECT_EQ(store.LocalFile(), work.file("ZaqSettings.ini"));
}

TEST_F(StoreTest, SaveWritesTheOneExistingFileWhateverTheCaseOfItsName) {
    windows.write("Zaq.INI", "[VIEWER]\r\nx=1\r\n");
    GlobalSettings().dataSource = "saved";
    ASSERT_TRUE(CSettingsStore().SaveSettings(windows.file("zaq.ini")));
    // Still one entry: the save went into Zaq.INI and did not add a zaq.ini next to it.
    EXPECT_EQ(EntriesIn(windows.path()), 1);
    EXPECT_NE(windows.read("Zaq.INI").find("ODBC=saved\r\n"), std::string::npos);
}

TEST_F(StoreTest, WithTwoSpellingsOnDiskWhatIsSavedIsWhatIsReadNext) {
    windows.write("ZAQ.ini", "[DATABASE]\r\nODBC=old\r\n");
    windows.write("zaq.ini", "[DATABASE]\r\nODBC=old\r\n");
    // Both files hold "old", so "saved" can only be read back if saving and reading choose the
    // same spelling.
    GlobalSettings().dataSource = "saved";
    ASSERT_TRUE(CSettingsStore().SaveSettings(WindowsDirectory() + "/zaq.ini"));
    // Without this the value would still be in the record and the check would pass without reading
    // anything.
    ResetGlobalSettings();
    CSettingsStore().ReadFromFiles();
    EXPECT_EQ(GlobalSettings().dataSource, "saved");
}

TEST_F(StoreTest, SaveReportsSuccessOnlyAfterTheFileWasReplaced) {
    windows.write("ZAQ.ini", "");
    ASSERT_TRUE(CSettingsStore().SaveSettings(windows.file("ZAQ.ini")));
    // Fatal, because the next line indexes the first box.
    ASSERT_EQ(platform.boxes.size(), 1u);
    const auto& box = platform.boxes[0];
    EXPECT_EQ(box.text, "Настройки сохранены!");
    EXPECT_EQ(box.caption, "Сохранение настроек...");
    EXPECT_EQ(box.icon, MessageIcon::Information);
    EXPECT_EQ(box.buttons, MessageButtons::Ok);
    EXPECT_EQ(box.owner, MessageOwner::None);
    // The file started empty, so this line was written by the save, from the value a fresh record
    // holds.
    EXPECT_NE(windows.read("ZAQ.ini").find("LOCALLASTID=1\r\n"), std::string::npos);
}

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
    // Long enough to push the saved text past the 100-byte limit set below.
    GlobalSettings().zaqDirectory = std::string(200, 'z');
    // A file-size limit makes the write fail part-way, as a full disk does.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process; when it is ignored, the write fails with EFBIG instead,
    // whose message is the "File too large" looked for below.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit tiny = saved;
    // Only the soft limit goes down, since an unprivileged process could not raise a lowered hard
    // limit again.
    tiny.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    bool ok = CSettingsStore().SaveSettings(windows.file("ZAQ.ini"));
    // Restored before any check, because the limit holds for every file the process writes,
    // including redirected test output.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    EXPECT_EQ(windows.read("ZAQ.ini"), old);
    // A count of one also shows that the failed save left no partial file beside the old one.
    EXPECT_EQ(EntriesIn(windows.path()), 1);
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].icon, MessageIcon::Error);
    EXPECT_NE(platform.boxes[0].text.find(windows.file("ZAQ.ini")), std::string::npos);
    EXPECT_NE(platform.boxes[0].text.find("File too large"), std::string::npos);
}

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
    // The file has no PASSWORD key, and the default does not fill the gap: defaults apply only
    // when neither file exists.
    EXPECT_TRUE(GlobalSettings().password.empty());

    ResetGlobalSettings();
    work.write("zaqsettings.ini", "[ZAQ]\r\nDIR=/local\r\n");
    EXPECT_EQ(CSettingsStore().ReadFromFiles(), CSettingsStore::Source::LocalFile);
    // The local file names no data source, and the "win" of the Windows file is not taken over.
    // Files are alternatives and are never merged.
    EXPECT_TRUE(GlobalSettings().dataSource.empty());
    EXPECT_EQ(GlobalSettings().zaqDirectory, "/local");
}

// Records what Load asks of the database layer and what the record held at that moment.
class RecordingLink : public DatabaseLink {
public:
    // The database layer holds a plain pointer to this object, so the destructor takes it out
    // again before the object is gone.
    RecordingLink() { InstallDatabaseLink(this); }
    ~RecordingLink() override { InstallDatabaseLink(nullptr); }

    // Writes the two flags as 1 or 0, then data source, user and password as the record holds them
    // during the call: "Connect(1,1) D//" means source D with empty user and password.
    bool Connect(bool report, bool zaqDatabase) override {
        const Settings& s = GlobalSettings();
        calls.push_back("Connect(" + std::to_string(report) + "," + std::to_string(zaqDatabase) +
                        ") " + s.dataSource.str() + "/" + s.user.str() + "/" + s.password.str());
        return succeed;
    }
    void Disconnect() override { calls.push_back("Disconnect"); }
    void EnumerateDataSources(DataSourceList& list) override { list[0] = {"dsn", 1}; }
    bool OpenOdbcAdministrator() override { return true; }

    // Connections fail unless a test sets this.
    bool succeed = false;
    std::vector<std::string> calls;
};

TEST_F(StoreTest, LoadTakesOneSourceAndEndsWithOneConnectionAttempt) {
    struct Case {
        const char* name;
        std::vector<std::string> commandLine;
        bool local, windowsFile, succeed;
        std::vector<std::string> calls;
        std::string zaqDirectory;
    };
    // An ODBC= argument keeps both files from being read, even when the connection then fails.
    // USER counts only after ODBC, and PASSWORD only after USER. ASCII letters are raised to
    // capitals, while Cyrillic ones keep their case and arrive as cp1251 bytes. Disconnect follows
    // a failed attempt only.
    const Case cases[] = {
        {"defaults", {}, false, false, false, {"Connect(1,1) ZAQ/ZAQ/DFY", "Disconnect"}, ""},
        {"defaults connected", {}, false, false, true, {"Connect(1,1) ZAQ/ZAQ/DFY"}, ""},
        {"windows file", {}, false, true, true, {"Connect(1,1) win/wu/wp"}, "/win"},
        {"local file only, also when it fails",
         {},
         true,
         true,
         false,
         {"Connect(1,1) loc//", "Disconnect"},
         "/loc"},
        {"command line reads no file",
         {"odbc=dsn", "user=me", "password=pw", "chkdb"},
         true,
         true,
         true,
         {"Connect(1,1) DSN/ME/PW"},
         ""},
        {"command line failure reads no file either",
         {"ODBC=dsn"},
         true,
         true,
         false,
         {"Connect(1,1) DSN//", "Disconnect"},
         ""},
        {"USER before ODBC is not seen",
         {"USER=u", "ODBC=d"},
         false,
         false,
         true,
         {"Connect(1,1) D//"},
         ""},
        {"PASSWORD without USER is not seen",
         {"ODBC=d", "PASSWORD=p"},
         false,
         false,
         true,
         {"Connect(1,1) D//"},
         ""},
        {"Cyrillic stays as it is",
         {"odbc=база"},
         false,
         false,
         true,
         {"Connect(1,1) \xE1\xE0\xE7\xE0//"},
         ""},
    };
    for (const auto& c : cases) {
        // All rows share the fixture's folders and the global record, so each starts by clearing
        // what the row before left.
        ResetGlobalSettings();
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
        // The program name must come first, because the command-line text starts after it.
        std::vector<std::string> arguments{"zaqsettings"};
        arguments.insert(arguments.end(), c.commandLine.begin(), c.commandLine.end());
        RecordCommandLine(arguments);
        // Made anew for each row, so calls holds only this row's calls.
        RecordingLink link;
        link.succeed = c.succeed;
        EXPECT_EQ(CSettingsStore().Load(), c.succeed) << c.name;
        EXPECT_EQ(link.calls, c.calls) << c.name;
        EXPECT_EQ(GlobalSettings().zaqDirectory, c.zaqDirectory) << c.name;
        EXPECT_EQ(GlobalSettings().lastIdSource, 1) << c.name;
    }
}

TEST_F(StoreTest, LoadTakesAValueUpToTheBlankAndCutsLongOnes) {
    RecordingLink link;
    // The arguments are joined with blanks into "PASSWORD=secret more words", and the value ends
    // at the first blank.
    RecordCommandLine({"zaqsettings", "ODBC=d", "USER=u", "PASSWORD=secret", "more", "words"});
    CSettingsStore().Load();
    EXPECT_EQ(GlobalSettings().password, "SECRET");

    ResetGlobalSettings();
    RecordCommandLine({"zaqsettings", "ODBC=" + std::string(100, 'd')});
    CSettingsStore().Load();
    // The data source field holds 63 characters, so the other 37 are dropped.
    EXPECT_EQ(GlobalSettings().dataSource, std::string(63, 'D'));

    // The command line is looked at in 255 characters only.
    ResetGlobalSettings();
    // The 240 x's, a blank and "ODBC=" use 246 of the 255 characters, which leaves 9 for the
    // value: "ABCDEFGHI".
    RecordCommandLine({"zaqsettings", std::string(240, 'x'), "ODBC=abcdefghijkl"});
    CSettingsStore().Load();
    EXPECT_EQ(GlobalSettings().dataSource, "ABCDEFGHI");
}

TEST_F(StoreTest, DataSourcesAndAdministratorGoThroughTheDatabaseLayer) {
    RecordingLink link;
    CSettingsStore store;
    store.EnumerateDataSources();
    EXPECT_EQ(store.DataSources()[0].name, "dsn");
    EXPECT_TRUE(store.OpenOdbcAdministrator());
    link.succeed = true;
    // Unlike Load, which asks with both flags set, a direct Connect passes on the caller's flags.
    // Nothing was loaded, so the recorded source, user and password are empty.
    EXPECT_TRUE(store.Connect(false, false));
    store.Disconnect();
    EXPECT_EQ(link.calls, (std::vector<std::string>{"Connect(0,0) //", "Disconnect"}));
}

}  // namespace
}  // namespace zaq
