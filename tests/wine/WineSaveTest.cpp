#include <unistd.h>

#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../pages/PageTest.h"
#include "pages/CDirectoriesPage.h"
#include "settings/ProfileFile.h"
#include "store/CSettingsStore.h"
#include "support/ChildProcess.h"

namespace zaq::test {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string out;
};

// ZAQ runs under Wine in a Russian locale, so its ANSI code page is cp1251, the settings
// file's, and in its own folder on drive C:, where a Linux path names nothing.
Outcome Wine(const std::string& prefix, std::vector<std::string> arguments, TempDir& scratch,
             const std::string& directory = "/") {
    ChildOptions options;
    options.setEnv = {{"WINEPREFIX", prefix},
                      {"WINEDEBUG", "-all"},
                      {"WINEDLLOVERRIDES", "mscoree,mshtml="},
                      {"LC_ALL", "ru_RU.UTF-8"}};
    options.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY"};
    options.directory = directory;
    options.out = scratch.file("wine.out");
    Outcome run;
    run.status = WaitForChild(StartChild(std::move(arguments), options));
    run.out = scratch.read("wine.out");
    return run;
}

// A real prefix made by wineboot, in dir.
std::string MakePrefix(TempDir& dir, TempDir& scratch) {
    const std::string prefix = fs::canonical(dir.path()).string() + "/wine";
    EXPECT_EQ(Wine(prefix, {"wineboot", "-i"}, scratch).status, 0) << "wineboot failed";
    Wine(prefix, {"wineserver", "-w"}, scratch);
    EXPECT_TRUE(fs::is_symlink(prefix + "/dosdevices/c:"));
    fs::create_directories(prefix + "/drive_c/windows");
    return prefix;
}

// One key of the prefix's ZAQ.ini as the Windows program reads it.
Outcome ReadKey(const std::string& prefix, TempDir& scratch, const char* section, const char* key) {
    return Wine(prefix, {"wine", ZAQ_INI_READER, section, key}, scratch, prefix + "/drive_c");
}

// This program finds its ZAQ.ini through WINEPREFIX, saves folders chosen on the directories
// page, and a Windows program reads them back.
class WineSave : public PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        prefix = MakePrefix(prefixDir, scratch);
        ASSERT_FALSE(HasFailure());
        fs::create_directories(prefix + "/drive_c/ZAQ/out");
        fs::create_directories(prefix + "/drive_c/Данные/2024");
        prefixDir.write("wine/drive_c/windows/ZAQ.ini", "[TEB]\r\nDIR=C:\\ZAQ\\missing\r\n");
        noWindir.emplace("WINDIR", nullptr);
        winePrefix.emplace("WINEPREFIX", prefix.c_str());
    }

    Outcome Read(const char* section, const char* key) {
        return Wine(prefix, {"wine", ZAQ_INI_READER, section, key}, scratch,
                    prefix + "/drive_c/ZAQ");
    }

    TempDir prefixDir;
    TempDir scratch;
    std::string prefix;
    std::optional<ScopedEnv> noWindir;
    std::optional<ScopedEnv> winePrefix;
};

TEST_F(WineSave, FoldersSavedFromTheChooserOpenForAWindowsProgram) {
    CSettingsStore().Load();
    CDirectoriesPage page;
    page.initialise();
    show(page);
    platform.folders.push_back(prefix + "/drive_c/ZAQ/out");
    QTest::mouseClick(page.findChild<QPushButton*>("resultsDirectoryBrowse"), Qt::LeftButton);
    platform.folders.push_back(prefix + "/drive_c/Данные/2024");
    QTest::mouseClick(page.findChild<QPushButton*>("dataDirectoryBrowse"), Qt::LeftButton);
    page.findChild<QPushButton*>("save")->click();

    const Outcome results = Read("OUT", "DIR");
    EXPECT_EQ(results.status, 0) << results.out;
    EXPECT_EQ(results.out, "C:\\ZAQ\\out\r\n");
    const Outcome data = Read("DATA", "DIR");
    EXPECT_EQ(data.status, 0) << data.out;
    EXPECT_EQ(data.out, "C:\\\xC4\xE0\xED\xED\xFB\xE5\\2024\r\n");
    // The reader tells a folder that is not there from one that is.
    const Outcome missing = Read("TEB", "DIR");
    EXPECT_EQ(missing.status, 1) << missing.out;
}

// Files that Windows and Wine read differently, edited by this program and read by the
// Windows program under Wine: it finds what was written, and the other keys where they were.
TEST(WineProfile, AWindowsProgramReadsWhatWasWrittenIntoAFileOfAnyLineEndsMarkOrHeader) {
    struct Read {
        const char* section;
        const char* key;
        const char* value;
    };
    struct Case {
        const char* name;
        std::string before;
        std::vector<Read> readBefore;  // Wine's answers on the file as it was
        std::vector<Read> written;
        std::vector<Read> readAfter;  // besides the keys written
    };
    const Case cases[] = {
        {"byte-order mark",
         "\xEF\xBB\xBF[DATABASE]\r\nODBC=bom\r\nUSER=u\r\n",
         {{"DATABASE", "ODBC", "bom"}, {"DATABASE", "USER", "u"}},
         {{"DATABASE", "ODBC", "new"}, {"DATABASE", "PASSWORD", "p"}},
         {{"DATABASE", "USER", "u"}}},
        {"header without bracket",
         "[ZAQ]\r\nDIR=z\r\n[OUT\r\nDIR=x\r\n[DATA]\r\nDIR=d\r\n",
         {{"OUT", "DIR", ""}, {"ZAQ", "DIR", "z"}, {"DATA", "DIR", "d"}},
         {{"OUT", "DIR", "C:\\out"}, {"OUT", "NEW", "1"}},
         {{"ZAQ", "DIR", "z"}, {"DATA", "DIR", "d"}}},
        {"LF line ends",
         "[ZAQ]\nDIR=z\n[TEB]\nDIR=t",
         {{"ZAQ", "DIR", "z"}, {"TEB", "DIR", "t"}},
         {{"ZAQ", "NEW", "1"}, {"TEB", "DIR", "C:\\teb"}, {"OUT", "DIR", "C:\\out"}},
         {{"ZAQ", "DIR", "z"}}},
    };
    TempDir prefixDir;
    TempDir scratch;
    const std::string prefix = MakePrefix(prefixDir, scratch);
    ASSERT_FALSE(HasFailure());
    const std::string path = prefix + "/drive_c/windows/ZAQ.ini";
    const auto expect = [&](const Case& c, const std::vector<Read>& reads, const char* when) {
        for (const Read& read : reads) {
            EXPECT_EQ(ReadKey(prefix, scratch, read.section, read.key).out,
                      std::string(read.value) + "\r\n")
                << c.name << ", " << when << ": " << read.section << "." << read.key;
        }
    };
    for (const Case& c : cases) {
        prefixDir.write("wine/drive_c/windows/ZAQ.ini", c.before);
        expect(c, c.readBefore, "before");
        auto loaded = ProfileFile::Load(path);
        ASSERT_TRUE(loaded.ok() && loaded->has_value()) << c.name;
        for (const Read& write : c.written) {
            (*loaded)->WriteText(write.section, write.key, write.value);
        }
        ASSERT_TRUE((*loaded)->Save(path).ok()) << c.name;
        expect(c, c.written, "after");
        expect(c, c.readAfter, "after");
        for (const Read& read : c.readAfter) {
            EXPECT_EQ((*loaded)->ReadText(read.section, read.key, "", 256), read.value) << c.name;
        }
        const std::string saved = prefixDir.read("wine/drive_c/windows/ZAQ.ini");
        EXPECT_EQ(saved.find('\r') == std::string::npos, c.before.find('\r') == std::string::npos)
            << c.name << ": " << saved;
    }
}

}  // namespace
}  // namespace zaq::test
