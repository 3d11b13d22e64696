/*
 * Checks the reading, editing, loading and saving of INI files, down to the exact bytes. A test
 * builds a ProfileFile from a string or loads one from a temporary directory, reads or edits keys,
 * and compares the values or the whole text with what is expected. An edit may change only the
 * lines it concerns, so comments, blank lines, mixed line ends and repeated sections have to come
 * through. Several tests parse the resulting bytes again or compare LoadSections with Load,
 * because each way into a file must give the same answers.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/FileNames.h"
#include "platform/FileUpdate.h"
#include "settings/ProfileFile.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"
#include "support/TempDir.h"

namespace zaq {
namespace {

using test::TempDir;

// The last two members have defaults, so a case names them only when the fallback text or the
// buffer size is what it tests. The file and the expected value are std::string because they may
// hold a NUL byte.
struct ReadCase {
    const char* name;
    std::string file;
    const char* section;
    const char* key;
    std::string expected;
    const char* fallback = "default";
    std::size_t size = 256;
};

TEST(ProfileFile, ReadsTextTheWayTheProfileCallsDo) {
    // The size leaves room for a closing NUL as the profile calls do: 4 turns val1 into val, and 3
    // turns the default abcdef into ab. A found value loses blanks and tabs at both ends, while a
    // default loses only trailing spaces, so "d \t " becomes "d \t". The default stands in for a
    // missing key, not for an empty value. The NUL case states its length of 12, because a plain
    // literal would end at the zero byte.
    const ReadCase cases[] = {
        {"names ignore case", "[S]\r\nk=v\r\n", "s", "K", "v"},
        {"blanks and tabs go", "[S]\r\n \tk\t = \tv\t \r\n", "S", "k", "v"},
        {"one pair of quotes goes", "[S]\r\nk= \"  v \" \r\n", "S", "k", "  v "},
        {"single quotes go", "[S]\r\nk='x'\r\n", "S", "k", "x"},
        {"only the outer pair goes", "[S]\r\nk=\"\"x\"\"\r\n", "S", "k", "\"x\""},
        {"mismatched quotes stay", "[S]\r\nk=\"x'\r\n", "S", "k", "\"x'"},
        {"a lone quote stays", "[S]\r\nk=\"\r\n", "S", "k", "\""},
        {"no trailing comments", "[S]\r\nk=a ;b\r\n", "S", "k", "a ;b"},
        {"semicolon value is data", "[S]\r\nk=;c\r\n", "S", "k", ";c"},
        {"comment line is no key", "[S]\r\n;k=v\r\n", "S", "k", "default"},
        {"comment line is no key either way", "[S]\r\n  ;k=v\r\n", "S", ";k", "default"},
        {"hash is data", "[S]\r\n#k=v\r\n", "S", "#k", "v"},
        {"empty value is no default", "[S]\r\nn2=\r\n", "S", "n2", ""},
        {"line without equals is no key", "[S]\r\nn3\r\n", "S", "n3", "default"},
        {"lines before any section belong to none", "k=x\r\n[S]\r\nk=v\r\n", "", "k", "default"},
        {"first duplicate key wins", "[S]\r\nk=1\r\nk=2\r\n", "S", "k", "1"},
        {"only the first duplicate section counts", "[S]\r\n[S]\r\nk=v", "S", "k", "default"},
        {"blanks in the header go", "[ PRESELECTED PHASES ]\r\nk=v\r\n", "preselected phases", "k",
         "v"},
        {"header without bracket ends at line end", "[S   \r\nk=v\r\n", "S", "k", "v"},
        {"header ends at first bracket", "[a]b]\r\nk=v\r\n", "a", "k", "v"},
        {"CR-only lines", "[S]\rk=v\r", "S", "k", "v"},
        {"LF-only lines", "[S]\nk=v\n", "S", "k", "v"},
        {"no final line break", "[S]\r\nk=v", "S", "k", "v"},
        {"missing key keeps default without trailing spaces", "[S]\r\n", "S", "k", "d", "d  "},
        {"missing section", "[T]\r\nk=v\r\n", "S", "k", "d \t", "d \t "},
        {"value cut to buffer size - 1", "[s1]\r\nn1=val1\r\n", "s1", "n1", "val", "", 4},
        {"default cut too", "", "s1", "n1", "ab", "abcdef", 3},
        {"buffer of 0 gives nothing", "[s1]\r\nn1=val1\r\n", "s1", "n1", "", "", 0},
        {"value after the first equals", "[S]\r\nk==a=b\r\n", "S", "k", "=a=b"},
        {"cp1251 bytes kept", "[S]\r\nk=\xCF\xF0\xE8\xE2\xE5\xF2\r\n", "S", "k",
         "\xCF\xF0\xE8\xE2\xE5\xF2"},
        {"Cyrillic names fold", "[\xD1\xC5\xCA\xD6\xC8\xDF]\r\n\xCA\xEB\xFE\xF7=v\r\n",
         "\xF1\xE5\xEA\xF6\xE8\xFF", "\xEA\xEB\xFE\xF7", "v"},
        {"NUL bytes are data", std::string("[S]\r\nk=a\0b\r\n", 12), "S", "k",
         std::string("a\0b", 3)},
        {"header after blanks", "  [S]\r\nk=v\r\n", "S", "k", "v"},
        {"keys of a later section stay out", "[S]\r\n[T]\r\nk=v\r\n", "S", "k", "default"},
    };
    for (const auto& c : cases) {
        ProfileFile file(c.file);
        EXPECT_EQ(file.ReadText(c.section, c.key, c.fallback, c.size), c.expected) << c.name;
    }
}

TEST(ProfileFile, ReadsIntegersAsDecimalDigitsWrappingAt32Bits) {
    struct Case {
        const char* value;
        std::uint32_t expected;
    };
    // The fallback 99 is for a missing key only: abc, an empty value and a lone minus give 0.
    // Digits are read up to the first other character, so 0x10 stops at the x and gives 0. Quotes
    // go before the digits are read. The result wraps at 2^32, so 4294967296 becomes 0 and -3
    // becomes 4294967296 - 3 = 4294967293.
    const Case cases[] = {
        {"42", 42},     {"+7", 7},        {"-1", 4294967295u}, {"12abc", 12},     {"abc", 0},
        {"", 0},        {"-", 0},         {"3 word", 3},       {"4294967296", 0}, {"0x10", 0},
        {"\"15\"", 15}, {"65535", 65535}, {"-3", 4294967293u}, {"007", 7},
    };
    for (const auto& c : cases) {
        ProfileFile file("[S]\r\nk=" + std::string(c.value) + "\r\n");
        EXPECT_EQ(file.ReadInteger("S", "k", 99), c.expected) << c.value;
    }
    EXPECT_EQ(ProfileFile("[S]\r\n").ReadInteger("S", "k", 99), 99u);
    EXPECT_EQ(ProfileFile("").ReadInteger("S", "k", 5), 5u);
}

// The edit may make several calls. The text after it is the complete file, so a stray change
// anywhere fails the case.
struct WriteCase {
    const char* name;
    std::string before;
    std::function<void(ProfileFile&)> edit;
    std::string after;
};

TEST(ProfileFile, WritesInPlaceAndKeepsEveryOtherByte) {
    // An existing key is replaced in its own line, with the file's spelling of the name. A new key
    // goes directly below the section's last key line or, if there is none, below the header. A
    // new section goes at the end. A last line without a break gets one when something is added
    // after it and also when it is rewritten, as in TestKey=X.
    const WriteCase cases[] = {
        {"new file", "", [](ProfileFile& f) { f.WriteText("App", "key", "string"); },
         "[App]\r\nkey=string\r\n"},
        {"in place with the file's spelling", "[S]\r\nTestKey=TestValue",
         [](ProfileFile& f) { f.WriteText("s", "TESTKEY", "X"); }, "[S]\r\nTestKey=X\r\n"},
        {"new keys after the last key line", "[S]\r\nb=value\r\na=value\r\n",
         [](ProfileFile& f) {
             // b and a exist and are rewritten where they stand; z and y are new and follow the
             // last key line in the order written, which gives b, a, z, y.
             for (const char* k : {"z", "b", "y", "a"}) {
                 f.WriteText("S", k, "");
             }
         },
         "[S]\r\nb=\r\na=\r\nz=\r\ny=\r\n"},
        {"comments below the last key stay below",
         ";c0\r\n[S]\r\n;c1\r\nb=v\r\n;c2\r\na=v\r\n\r\n;tail\r\n[T]\r\n",
         [](ProfileFile& f) {
             // Once z is added, its line is the section's last key line, so y goes below it. The
             // blank line and ;tail stay underneath both.
             f.WriteText("S", "z", "");
             f.WriteText("S", "y", "");
         },
         ";c0\r\n[S]\r\n;c1\r\nb=v\r\n;c2\r\na=v\r\nz=\r\ny=\r\n\r\n;tail\r\n[T]\r\n"},
        {"new section at the end", "[App1]\r\nkey1=a\r\n[App2]\r\nk=b\r\n",
         [](ProfileFile& f) { f.WriteText("App3", "key5", "c"); },
         "[App1]\r\nkey1=a\r\n[App2]\r\nk=b\r\n[App3]\r\nkey5=c\r\n"},
        {"delete only that line", "[S]\r\nk=v\r\nx=1\r\n",
         [](ProfileFile& f) { f.DeleteKey("S", "K"); }, "[S]\r\nx=1\r\n"},
        {"delete missing changes nothing", "[S]\r\nk=v\r\n",
         [](ProfileFile& f) {
             // A delete creates neither the missing key nor the missing section.
             f.DeleteKey("S", "q");
             f.DeleteKey("T", "k");
         },
         "[S]\r\nk=v\r\n"},
        {"values verbatim", "[S]\r\n", [](ProfileFile& f) { f.WriteText("S", "k", " \"v\" \\n;"); },
         "[S]\r\nk= \"v\" \\n;\r\n"},
        {"text before sections and no break", "Data",
         [](ProfileFile& f) { f.WriteText("section1", "key1", "string1"); },
         "Data\r\n[section1]\r\nkey1=string1\r\n"},
        {"key into a section with none", "[S]\r\n; only a comment\r\n[T]\r\n",
         [](ProfileFile& f) { f.WriteText("S", "k", "v"); },
         "[S]\r\nk=v\r\n; only a comment\r\n[T]\r\n"},
        {"header at the end without break", "[S]",
         [](ProfileFile& f) { f.WriteText("S", "k", "v"); }, "[S]\r\nk=v\r\n"},
        {"first duplicate is the one written", "[S]\r\nk=1\r\nk=2\r\n[S]\r\nk=3\r\n",
         [](ProfileFile& f) { f.WriteText("S", "k", "x"); }, "[S]\r\nk=x\r\nk=2\r\n[S]\r\nk=3\r\n"},
        {"LF file keeps its other lines", "[S]\nk=v\nj=w\n",
         [](ProfileFile& f) { f.WriteText("S", "k", "x"); }, "[S]\nk=x\nj=w\n"},
        {"CR-only file", "[S]\rk=v\r", [](ProfileFile& f) { f.WriteText("S", "n", "1"); },
         "[S]\rk=v\rn=1\r"},
        {"new key after a deleted last key goes after the one before",
         "[S]\r\na=1\r\n;c\r\nb=2\r\n[T]\r\n",
         [](ProfileFile& f) {
             // With b gone, a=1 is the last key line, so c lands above the comment that stood
             // between a and b.
             f.DeleteKey("S", "b");
             f.WriteText("S", "c", "3");
         },
         "[S]\r\na=1\r\nc=3\r\n;c\r\n[T]\r\n"},
        {"deleting a duplicate uncovers the next", "[S]\r\nk=1\r\nk=2\r\n",
         [](ProfileFile& f) {
             // Only the first k is deleted. The second is then the one found by name, so the write
             // changes it in place and adds no line.
             f.DeleteKey("S", "k");
             f.WriteText("S", "k", "x");
         },
         "[S]\r\nk=x\r\n"},
        {"high bytes and blank lines stay", "\xFF\xFE\r\n\r\n[S]\r\n\r\nk=\xE0\r\n\r\n",
         [](ProfileFile& f) { f.WriteText("S", "j", "\xC0"); },
         "\xFF\xFE\r\n\r\n[S]\r\n\r\nk=\xE0\r\nj=\xC0\r\n\r\n"},
        {"keys in place keep other sections untouched", "[A]\r\nk = old ; x\r\n[B]\r\nk=b\r\n",
         [](ProfileFile& f) { f.WriteText("a", "K", "new"); }, "[A]\r\nk=new\r\n[B]\r\nk=b\r\n"},
    };
    for (const auto& c : cases) {
        ProfileFile file(c.before);
        c.edit(file);
        EXPECT_EQ(file.bytes(), c.after) << c.name;
        // What was written reads back the same from the bytes.
        EXPECT_EQ(ProfileFile(file.bytes()).bytes(), c.after) << c.name;
    }
}

// Sections are split into lines only when first reached; edits in any order must leave the
// file as if every section had been split from the start.
TEST(ProfileFile, SectionsReachedInAnyOrderKeepTheirPlaceAndBytes) {
    const WriteCase cases[] = {
        {"later section first, then earlier, then a new one", "[A]\r\na=1\r\n[B]\nb=2\n[C]\rc=3",
         [](ProfileFile& f) {
             // C comes last and has no final break, so c=3 gets one before n=4 is added. The new
             // breaks are CR LF like that of the file's first line, although C's own header ends
             // in CR.
             f.WriteText("C", "n", "4");
             f.WriteText("A", "a", "x");
             f.WriteText("D", "d", "5");
             f.DeleteKey("B", "b");
         },
         "[A]\r\na=x\r\n[B]\n[C]\rc=3\r\nn=4\r\n[D]\r\nd=5\r\n"},
        {"last section reached after a new one was appended", "[A]\r\na=1\r\n[Z]\r\nz=9",
         [](ProfileFile& f) {
             // Adding D at the end gives z=9 its line break. After that y must still land in Z,
             // above the header of D, and e below d.
             f.WriteText("D", "d", "1");
             f.WriteText("Z", "y", "2");
             f.WriteText("D", "e", "3");
         },
         "[A]\r\na=1\r\n[Z]\r\nz=9\r\ny=2\r\n[D]\r\nd=1\r\ne=3\r\n"},
        {"a read splits a section that is written later", "[A]\r\n;c\r\n[B]\r\nb=1\r\n;t\r\n",
         [](ProfileFile& f) {
             // The read splits B while A above it has not been reached yet. A then grows, and the
             // later writes to B must still find its lines.
             EXPECT_EQ(f.ReadText("B", "b", "", 256), "1");
             f.WriteText("A", "k", "v");
             f.WriteText("B", "b", "2");
             f.WriteText("B", "c", "3");
         },
         "[A]\r\nk=v\r\n;c\r\n[B]\r\nb=2\r\nc=3\r\n;t\r\n"},
        {"the second of two same sections stays bytes", "[S]\r\nk=1\r\n[T]\r\n[s]\r\nk=2\r\n",
         [](ProfileFile& f) {
             // [s] names the same section as [S] but comes second, so it is not the one written. T
             // grows directly above it and must leave its bytes alone.
             f.WriteText("T", "t", "0");
             f.WriteText("S", "j", "3");
         },
         "[S]\r\nk=1\r\nj=3\r\n[T]\r\nt=0\r\n[s]\r\nk=2\r\n"},
        {"a header after blanks and a CR-only break", "x\r  [A]\rk=1\r [B]\r\n",
         [](ProfileFile& f) { f.WriteText("B", "k", "2"); }, "x\r  [A]\rk=1\r [B]\r\nk=2\r"},
        {"text before the first header and no break", "junk [A] ;x",
         [](ProfileFile& f) { f.WriteText("A", "k", "1"); }, "junk [A] ;x\r\n[A]\r\nk=1\r\n"},
    };
    // In the last case the bracket is not the first character of its line after blanks, so the
    // line is no header and the write adds a new section A.
    for (const auto& c : cases) {
        ProfileFile file(c.before);
        c.edit(file);
        EXPECT_EQ(file.bytes(), c.after) << c.name;
    }
}

// Wine's WritePrivateProfileStringA rewrites an LF file with CR LF throughout; this program
// keeps every other byte, so its new lines take the file's own line end instead.
TEST(ProfileFile, NewLinesTakeTheLineEndOfTheFilesFirstLine) {
    // One key goes into the section that exists and one into a section that does not, so each case
    // sees an added key line as well as an added header.
    const auto addKeyAndSection = [](ProfileFile& f) {
        f.WriteText("S", "n", "1");
        f.WriteText("T", "t", "2");
    };
    // Only the first line end counts. In the mixed file the comment ends in LF, so the three added
    // lines do too, while the old CR LF lines stay as they are. A file with no line end to copy
    // gets CR LF.
    const WriteCase cases[] = {
        {"LF", "[S]\nk=v\n", addKeyAndSection, "[S]\nk=v\nn=1\n[T]\nt=2\n"},
        {"CR", "[S]\rk=v\r", addKeyAndSection, "[S]\rk=v\rn=1\r[T]\rt=2\r"},
        {"CR LF", "[S]\r\nk=v\r\n", addKeyAndSection, "[S]\r\nk=v\r\nn=1\r\n[T]\r\nt=2\r\n"},
        {"LF, no final break", "[S]\nk=v", addKeyAndSection, "[S]\nk=v\nn=1\n[T]\nt=2\n"},
        {"CR as the last byte", "[S]\r", addKeyAndSection, "[S]\rn=1\r[T]\rt=2\r"},
        {"no line end at all", "[S]", addKeyAndSection, "[S]\r\nn=1\r\n[T]\r\nt=2\r\n"},
        {"the first line's end rules a mixed file", ";c\n[S]\r\nk=v\r\n", addKeyAndSection,
         ";c\n[S]\r\nk=v\r\nn=1\n[T]\nt=2\n"},
        {"a rewritten line keeps its own end", "[S]\nk=v\r\nj=w\n",
         [](ProfileFile& f) {
             // The line of k ends in CR LF within a file that otherwise uses LF, and keeps that
             // end when rewritten.
             f.WriteText("S", "k", "x");
             f.WriteText("S", "j", "y");
         },
         "[S]\nk=x\r\nj=y\n"},
        {"a rewritten last line without end gets the file's", "[S]\nk=v",
         [](ProfileFile& f) { f.WriteText("S", "k", "x"); }, "[S]\nk=x\n"},
        {"text without a line end before a new section", "x\n[S]\nk=v",
         [](ProfileFile& f) { f.WriteText("T", "t", "2"); }, "x\n[S]\nk=v\n[T]\nt=2\n"},
    };
    for (const auto& c : cases) {
        ProfileFile file(c.before);
        c.edit(file);
        EXPECT_EQ(file.bytes(), c.after) << c.name;
    }
}

// The two readers of the file disagree on these lines, and a line that either takes for a
// header is one here, so that a write lands in the section it names. The mark cases are the
// answers of GetPrivateProfileStringA under Wine 8 (the reader in tests/wine); Windows takes
// the mark into the first line and misses that header. The open header cases are Windows'
// answers (a header without "]" ends at the line's end); Wine takes no such line for a
// header and gives the default.
TEST(ProfileFile, AByteOrderMarkAndAnUnclosedHeaderReadAsTheirSection) {
    // The mark is skipped only at the very start of the file. Further down it makes the header
    // line ordinary text, so k stays in T and S is missing. The name in an unclosed header runs to
    // the end of the line, without the trailing blanks.
    const ReadCase cases[] = {
        {"mark before the first header", "\xEF\xBB\xBF[DATABASE]\r\nODBC=bom\r\nUSER=u\r\n",
         "DATABASE", "USER", "u"},
        {"mark, blanks and LF lines", "\xEF\xBB\xBF  [S]\nk=v\n", "S", "k", "v"},
        {"a key after the mark belongs to no section", "\xEF\xBB\xBFk=v\r\n[S]\r\nk=w\r\n", "S",
         "k", "w"},
        {"the mark only counts at the start", "[T]\r\n\xEF\xBB\xBF[S]\r\nk=v\r\n", "S", "k",
         "default"},
        {"header without bracket", "[ZAQ]\r\nDIR=z\r\n[OUT\r\nDIR=x\r\n[DATA]\r\nDIR=d\r\n", "OUT",
         "DIR", "x"},
        {"header without bracket and with blanks", "[OUT   \r\nDIR=x\r\n", "OUT", "DIR", "x"},
    };
    TempDir dir;
    // One list serves all the cases, as asking for a section that the file lacks is no error.
    const std::string_view sections[] = {"DATABASE", "S", "OUT"};
    for (const auto& c : cases) {
        EXPECT_EQ(ProfileFile(c.file).ReadText(c.section, c.key, c.fallback, c.size), c.expected)
            << c.name;
        // The partial loader must find the same headers in the same bytes. ok() rules out an error
        // and has_value() a missing file, so the reads below have something to work on.
        auto some = ProfileFile::LoadSections(dir.write("zaq.ini", c.file), sections);
        ASSERT_TRUE(some.ok() && some->has_value());
        EXPECT_EQ((*some)->ReadText(c.section, c.key, c.fallback, c.size), c.expected) << c.name;
    }
}

// A write into such a section goes into it, never into a second section of the name, and
// mends the header so that Windows and Wine both find it; one only read stays as it was.
TEST(ProfileFile, AWriteIntoASectionBehindAMarkOrWithoutBracketMendsItsHeader) {
    // In the first text the mark stands directly before the header of DATABASE; in the second the
    // header of OUT lacks its bracket. The other sections are well formed and show that a write
    // changes nothing outside its own section.
    const std::string bom = "\xEF\xBB\xBF[DATABASE]\r\nODBC=bom\r\nUSER=u\r\n[ZAQ]\r\nDIR=z\r\n";
    const std::string open = "[ZAQ]\r\nDIR=z\r\n[OUT\r\nDIR=x\r\n[DATA]\r\nDIR=d\r\n";
    const WriteCase cases[] = {
        {"behind a mark", bom,
         [](ProfileFile& f) {
             // Writing into the section drops the three bytes of the mark. The second write spells
             // the name in lower case and must still find this section instead of adding one at
             // the end.
             f.WriteText("DATABASE", "ODBC", "n");
             f.WriteText("database", "PASSWORD", "p");
         },
         "[DATABASE]\r\nODBC=n\r\nUSER=u\r\nPASSWORD=p\r\n[ZAQ]\r\nDIR=z\r\n"},
        {"a delete behind a mark", bom, [](ProfileFile& f) { f.DeleteKey("DATABASE", "USER"); },
         "[DATABASE]\r\nODBC=bom\r\n[ZAQ]\r\nDIR=z\r\n"},
        {"another section keeps the mark", bom,
         [](ProfileFile& f) {
             // A read, writes into other sections and a delete that finds no key do not count as
             // writes into DATABASE, so the mark stays.
             EXPECT_EQ(f.ReadText("DATABASE", "ODBC", "", 256), "bom");
             f.WriteText("ZAQ", "DIR", "/new");
             f.WriteText("OUT", "DIR", "/o");
             f.DeleteKey("DATABASE", "none");
         },
         "\xEF\xBB\xBF[DATABASE]\r\nODBC=bom\r\nUSER=u\r\n[ZAQ]\r\nDIR=/new\r\n[OUT]\r\nDIR=/"
         "o\r\n"},
        {"without bracket", open, [](ProfileFile& f) { f.WriteText("OUT", "DIR", "/o"); },
         "[ZAQ]\r\nDIR=z\r\n[OUT]\r\nDIR=/o\r\n[DATA]\r\nDIR=d\r\n"},
        {"a new key without bracket", open, [](ProfileFile& f) { f.WriteText("out", "K", "1"); },
         "[ZAQ]\r\nDIR=z\r\n[OUT]\r\nDIR=x\r\nK=1\r\n[DATA]\r\nDIR=d\r\n"},
        {"a delete without bracket", open, [](ProfileFile& f) { f.DeleteKey("OUT", "DIR"); },
         "[ZAQ]\r\nDIR=z\r\n[OUT]\r\n[DATA]\r\nDIR=d\r\n"},
        {"blanks after the name stay after the bracket", "  [OUT \t\nDIR=x\n",
         [](ProfileFile& f) { f.WriteText("OUT", "DIR", "/o"); }, "  [OUT] \t\nDIR=/o\n"},
        {"at the end of the file", "[A]\r\n[OUT",
         [](ProfileFile& f) { f.WriteText("OUT", "DIR", "/o"); }, "[A]\r\n[OUT]\r\nDIR=/o\r\n"},
        {"behind a mark and without bracket", "\xEF\xBB\xBF[S\nk=v\n",
         [](ProfileFile& f) { f.WriteText("S", "k", "w"); }, "[S]\nk=w\n"},
        {"read only", open + bom.substr(3),
         [](ProfileFile& f) {
             // The same holds for the open header: the read and the delete without effect leave
             // [OUT as it was, and only DATA is written. The appended text has its mark cut off by
             // substr(3), since a mark counts only at the start of a file.
             EXPECT_EQ(f.ReadText("OUT", "DIR", "", 256), "x");
             f.DeleteKey("OUT", "none");
             f.WriteText("DATA", "DIR", "/d");
         },
         "[ZAQ]\r\nDIR=z\r\n[OUT\r\nDIR=x\r\n[DATA]\r\nDIR=/d\r\n" + bom.substr(3)},
    };
    for (const auto& c : cases) {
        ProfileFile file(c.before);
        c.edit(file);
        EXPECT_EQ(file.bytes(), c.after) << c.name;
        EXPECT_EQ(ProfileFile(file.bytes()).bytes(), c.after) << c.name;
    }
}

// Every step is checked against the bytes Windows leaves: a new key after the section's last
// key line (never after a comment that follows it), a deleted line gone, a key written again
// after its delete a new line there.
TEST(ProfileFile, WritingDeletingAndWritingAgainInOneSectionLeavesTheLinesWindowsWould) {
    // One call and the key lines expected after it. The value is unused for a delete. A key may
    // differ in case from its line, which keeps the spelling it was created with.
    struct Step {
        bool write;
        const char* key;
        const char* value;
        const char* keys;  // the key lines of S afterwards
    };
    // The steps build on each other. Writing A after its delete puts it below B, not back in its
    // old place, while writing "a" later finds the line and turns A=3 into A=5 there. Once x, the
    // last key left, is deleted, B comes directly below the header.
    const Step steps[] = {
        {false, "y", "", "x=1\r\n"},
        {true, "A", "1", "x=1\r\nA=1\r\n"},
        {true, "B", "2", "x=1\r\nA=1\r\nB=2\r\n"},
        {false, "a", "", "x=1\r\nB=2\r\n"},
        {true, "A", "3", "x=1\r\nB=2\r\nA=3\r\n"},
        {false, "B", "", "x=1\r\nA=3\r\n"},
        {true, "C", "4", "x=1\r\nA=3\r\nC=4\r\n"},
        {true, "a", "5", "x=1\r\nA=5\r\nC=4\r\n"},
        {false, "x", "", "A=5\r\nC=4\r\n"},
        {false, "C", "", "A=5\r\n"},
        {true, "x", "6", "A=5\r\nx=6\r\n"},
        {false, "A", "", "x=6\r\n"},
        {false, "x", "", ""},
        {true, "B", "7", "B=7\r\n"},
        {true, "C", "8", "B=7\r\nC=8\r\n"},
    };
    // The same steps must give the same key lines whether S was loaded or made by writes. The head
    // and the tail are expected unchanged around the key lines after each step.
    struct Start {
        const char* name;
        std::string file;
        std::string head;  // of the file, up to S's first key line
        std::string tail;  // after S's key lines
    };
    const Start starts[] = {
        {"loaded, with a comment between its keys",
         "[P]\r\np=0\r\n[S]\r\nx=1\r\n;m\r\ny=0\r\n[T]\r\nA=t\r\n", "[P]\r\np=0\r\n[S]\r\n",
         ";m\r\n[T]\r\nA=t\r\n"},
        {"written after loading", "[P]\r\np=0\r\n", "[P]\r\np=0\r\n[S]\r\n", ""},
    };
    for (const auto& start : starts) {
        ProfileFile file(start.file);
        // Only the second start lacks S. These writes give it the keys x and y that the first
        // start has, so the first step can delete y in both.
        if (!file.HasKey("S", "x")) {
            file.WriteText("S", "x", "1");
            file.WriteText("S", "y", "0");
        }
        for (const Step& step : steps) {
            if (step.write) {
                file.WriteText("S", step.key, step.value);
            } else {
                file.DeleteKey("S", step.key);
            }
            EXPECT_EQ(file.bytes(), start.head + step.keys + start.tail)
                << start.name << ": " << (step.write ? "write " : "delete ") << step.key;
            // The reading side must agree with the bytes after each step. A deleted key gives the
            // fallback "-", as no key here has a duplicate that the delete could uncover.
            EXPECT_EQ(file.ReadText("S", step.key, "-", 256), step.write ? step.value : "-");
        }
    }
}

// The upper-cased names of the lines that Windows or Wine take for headers, in order.
std::vector<std::string> HeaderNames(const std::string& bytes) {
    std::vector<std::string> names;
    // A mark takes the first 3 bytes and would otherwise hide the bracket of the first header.
    std::size_t pos = bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    while (pos < bytes.size()) {
        // Stopping at either character makes CR LF yield an extra empty line, which holds no
        // header and adds no name.
        std::size_t end = bytes.find_first_of("\r\n", pos);
        end = end == std::string::npos ? bytes.size() : end;
        const std::string line = bytes.substr(pos, end - pos);
        const std::size_t open = line.find_first_not_of(" \t");
        if (open != std::string::npos && line[open] == '[') {
            // Without a closing bracket find gives npos. The count is then still far larger than
            // the line, and substr cuts it to what is left.
            std::string name = line.substr(open + 1, line.find(']') - open - 1);
            name.erase(0, name.find_first_not_of(" \t"));
            // If the name held only blanks, the line above has emptied it. Then npos + 1 wraps to
            // 0, which is a valid place to erase from.
            name.erase(name.find_last_not_of(" \t") + 1);
            for (char& c : name) {
                // toupper is undefined for negative values other than EOF, and a plain char can be
                // negative for bytes above 127.
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
            names.push_back(name);
        }
        pos = end + 1;
    }
    return names;
}

// A save of the whole record writes into the sections these files have: each of its 12
// names stays once, the values read before are still read, and an LF file stays LF.
TEST(ProfileFile, AWholeSaveOntoAMarkOrAnOpenHeaderAddsNoSecondSection) {
    struct Case {
        const char* fixture;
        const char* section;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"bom.ini", "DATABASE", "ODBC", "bom"},
        {"open-header.ini", "OUT", "DIR", "/out"},
        {"lf-only.ini", "GODOGRAPH", "NAME0", "one"},
    };
    for (const auto& c : cases) {
        auto bytes = ReadWholeFile(std::string(ZAQ_FIXTURES_DIR) + "/settings/" + c.fixture);
        ASSERT_TRUE(bytes.ok()) << c.fixture;
        ProfileFile file(bytes.value());
        auto settings = std::make_unique<Settings>();
        // Reading first fills the record from the file, so the save writes the file's own values
        // back and the check below can find them again.
        ReadSettingsFile(file, *settings);
        WriteSettingsFile(*settings, file);
        const std::string saved = file.bytes();
        std::vector<std::string> names = HeaderNames(saved);
        EXPECT_EQ(names.size(), 12u) << c.fixture << ":\n" << saved;
        // Sorting puts equal names next to each other. The count alone would miss a repeated
        // section that came in place of another one.
        std::sort(names.begin(), names.end());
        const auto twice = std::adjacent_find(names.begin(), names.end());
        // The end iterator must not be dereferenced, so the message picks an empty text when there
        // is no repeat.
        EXPECT_TRUE(twice == names.end())
            << c.fixture << ": " << (twice == names.end() ? "" : *twice) << " twice:\n"
            << saved;
        EXPECT_EQ(ProfileFile(saved).ReadText(c.section, c.key, "-", 256), c.value) << c.fixture;
        // If the fixture has no CR, the save must not bring one in; if it has one, the save must
        // not turn the whole file to LF.
        EXPECT_EQ(saved.find('\r') == std::string::npos,
                  bytes.value().find('\r') == std::string::npos)
            << c.fixture;
    }
}

TEST(ProfileFile, ACopyIsEditedApartFromTheOriginal) {
    ProfileFile original("[A]\r\na=1\r\n[B]\r\nb=2\r\n");
    // This read splits A before the copy is made, while B is reached first in the copy. The edits
    // must show in neither section of the original, whichever state the section was copied in.
    EXPECT_EQ(original.ReadText("A", "a", "", 256), "1");
    ProfileFile copy = original;
    copy.WriteText("A", "a", "x");
    copy.WriteText("B", "c", "3");
    EXPECT_EQ(original.bytes(), "[A]\r\na=1\r\n[B]\r\nb=2\r\n");
    EXPECT_EQ(original.ReadText("A", "a", "", 256), "1");
    EXPECT_FALSE(original.HasKey("B", "c"));
    EXPECT_EQ(copy.bytes(), "[A]\r\na=x\r\n[B]\r\nb=2\r\nc=3\r\n");
}

// The file is read in chunks of 64 KiB; padding moves every line across the chunk ends.
TEST(ProfileFile, LoadingSomeSectionsReadsThemAsTheWholeFileDoes) {
    TempDir dir;
    // At over 70000 bytes this header is longer than a chunk, and so is the value below it, so
    // each lies across at least one chunk end. The tail also has a second [dir], lines ending in
    // CR or LF alone, and a last line without a break.
    const std::string longHeader = '[' + std::string(70000, ' ') + "Long]";
    const std::string tail =
        "[DIR]\r\nDIR=first\r\n[Other]\r\nk=o\r\n[dir]\r\nDIR=second\r\n[A]\rk=cr\r[B]\nk=lf\n" +
        longHeader + "\r\nk=" + std::string(70000, 'v') + "\r\n  [C]\r\nk=\"c\"\r\n[Last]\r\nk=end";
    // Some names differ in case from the file, one is not in it, and A is asked for twice.
    const std::string_view wanted[] = {"dir", "A", "B", "long", "C", "LAST", "none", "A"};
    for (std::size_t pad : {0u, 1u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 20u, 40u, 65u, 130u}) {
        // The two fills put the start of the tail near the end of the first and of the second
        // chunk, and the pad shifts it. With 65536 - 40 and pad 0 the padding ends at byte 65500,
        // so the first chunk ends 36 bytes into the tail, just before the closing bracket of its
        // second [dir].
        for (std::size_t fill : {65536u - 40u, 131072u - 60u}) {
            std::string bytes = "top=1\r\n[Pad]\r\n";
            while (bytes.size() < fill + pad) {
                // A line holds up to 50 times p and 4 more bytes, so the padding can end up to 4
                // bytes beyond fill + pad.
                bytes +=
                    "x=" + std::string(std::min<std::size_t>(50, fill + pad - bytes.size()), 'p') +
                    "\r\n";
            }
            bytes += tail;
            const std::string path = dir.write("zaq.ini", bytes);
            auto whole = ProfileFile::Load(path);
            auto some = ProfileFile::LoadSections(path, wanted);
            ASSERT_TRUE(whole.ok() && whole->has_value() && some.ok() && some->has_value());
            for (std::string_view section : wanted) {
                for (const char* key : {"k", "DIR", "x"}) {
                    // The size of 100000 is above the 70000 characters of the long value, so it is
                    // compared uncut and a lost or doubled chunk would show.
                    EXPECT_EQ((*some)->ReadText(section, key, "-", 100000),
                              (*whole)->ReadText(section, key, "-", 100000))
                        << section << "." << key << " pad " << pad << " fill " << fill;
                }
            }
            EXPECT_EQ((*some)->ReadText("DIR", "DIR", "", 256), "first");
            // Pad is in the file but was not asked for, so its key reads as missing.
            EXPECT_EQ((*some)->ReadText("Pad", "x", "-", 256), "-");
            // Saving a partly loaded file would drop the sections that were not kept, so the save
            // must fail and leave the file alone.
            EXPECT_FALSE((*some)->Save(path).ok());
            EXPECT_TRUE(dir.read("zaq.ini") == bytes);
        }
    }
    // A file that does not exist is a result without a value, not an error.
    auto missing = ProfileFile::LoadSections(dir.file("none.ini"), wanted);
    ASSERT_TRUE(missing.ok());
    EXPECT_FALSE(missing->has_value());
}

TEST(ProfileFile, ALargeFileLoadsWhole) {
    TempDir dir;
    std::string bytes;
    // 600 KiB is more than nine chunks of 64 KiB, so the text has to be put together from many
    // reads.
    for (int i = 0; bytes.size() < 600 * 1024; ++i) {
        const std::string n = std::to_string(i);
        bytes += "[S";
        bytes += n + "]\r\nk=" + n + "\r\n";
    }
    auto loaded = ProfileFile::Load(dir.write("zaq.ini", bytes));
    ASSERT_TRUE(loaded.ok() && loaded->has_value());
    // Compared whole: a diff of half a megabyte would say nothing.
    EXPECT_TRUE((*loaded)->bytes() == bytes);
    EXPECT_EQ((*loaded)->ReadText("s0", "K", "", 256), "0");
    (*loaded)->WriteText("S0", "k", "x");
    ASSERT_TRUE((*loaded)->Save(dir.file("zaq.ini")).ok());
    // substr(9) skips "[S0]", its line break and "k=0", which are 4 + 2 + 3 bytes. The rest, from
    // the break after k=0 on, must be untouched.
    EXPECT_TRUE(dir.read("zaq.ini") == "[S0]\r\nk=x" + bytes.substr(9));
}

TEST(ProfileFile, AnUntouchedFileGivesBackItsBytes) {
    // Mixed breaks, zero bytes, an open header and a missing last break must all come back. The
    // text with zero bytes states its length, as a plain literal would end at the first of them.
    for (std::string bytes : {std::string(""), std::string("\r\n\r"), std::string("\n\r\r\n"),
                              std::string("[S]\r\nk=v"), std::string("\0[S]\0\r\n", 8),
                              std::string("\xEF\xBB\xBF;x\r[\n")}) {
        EXPECT_EQ(ProfileFile(bytes).bytes(), bytes);
    }
}

TEST(ProfileFile, AWriteIsSeenByTheNextRead) {
    ProfileFile file("[S]\r\nk=v\r\n");
    file.WriteText("S", "k", "w");
    // The blanks are stored as given and taken off by the read, just as they would be from a
    // loaded file.
    file.WriteText("S", "new", " x ");
    file.WriteText("T", "k", "t");
    EXPECT_EQ(file.ReadText("s", "K", "", 256), "w");
    EXPECT_EQ(file.ReadText("S", "new", "", 256), "x");
    EXPECT_EQ(file.ReadText("t", "k", "", 256), "t");
    file.DeleteKey("S", "k");
    EXPECT_FALSE(file.HasKey("S", "k"));
    EXPECT_EQ(file.ReadText("S", "k", "gone", 256), "gone");
}

// An edited file reads as a file of its bytes reads: a save keeps the file it merged into as
// the one it loaded, instead of reading its bytes again.
TEST(ProfileFile, AnEditedFileReadsAsItsBytesDo) {
    // Among the starts are an empty file, a section that appears twice, a mark together with an
    // open header, a key before the first section, an empty header and CR line ends.
    const std::vector<std::string> starts{"",
                                          "[S]\r\nk=1\r\nj=2\r\n[T]\r\nk=3\r\n",
                                          "[S]\r\nk=1\r\n[s]\r\nk=2\r\nk=3\r\n[T]\r\n",
                                          "\xEF\xBB\xBF[S]\nk=1\n[T\nk=2\n",
                                          "k=0\r\n[S]\r\n ; note\r\n k = 1 \r\n[]\r\nk=2\r\n[T]",
                                          "[S]\rk=1\r[T]\rj=2\r"};
    const char* sections[] = {"S", "s", "T", "U", ""};
    const char* keys[] = {"k", "K", "j", "n", ""};
    // The fixed seed draws the same edits each time the test runs, so a failure can be repeated.
    unsigned seed = 7;
    const auto next = [&seed](unsigned bound) {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after few steps, so the result is taken from the
        // upper half of the seed.
        return (seed >> 16) % bound;
    };
    for (const std::string& start : starts) {
        for (int run = 0; run < 40; ++run) {
            // Each run starts from the unedited text while the seed carries on, so the 40 runs
            // make different edits.
            ProfileFile file(start);
            // Collects the edits in order, so a failed check shows the way there: -S.k stands for
            // a delete and S.k=v5 for a write.
            std::string edits;
            for (int step = 0; step < 6; ++step) {
                // Section and key are drawn in separate statements. As arguments of one call they
                // could be drawn in either order, depending on the compiler.
                const char* section = sections[next(5)];
                const char* key = keys[next(5)];
                if (next(3) == 0) {
                    file.DeleteKey(section, key);
                    edits += std::string(" -") + section + "." + key;
                } else {
                    const std::string value = "v" + std::to_string(next(100));
                    file.WriteText(section, key, value);
                    edits += std::string(" ") + section + "." + key + "=" + value;
                }
                // The comparison follows each edit, because a later one could hide a wrong state.
                // It covers all 25 pairs of section and key, the empty names included.
                const ProfileFile reread(file.bytes());
                for (const char* s : sections) {
                    for (const char* k : keys) {
                        ASSERT_EQ(file.ReadText(s, k, "none", 256),
                                  reread.ReadText(s, k, "none", 256))
                            << start << " after" << edits << ": " << s << "." << k;
                        ASSERT_EQ(file.HasKey(s, k), reread.HasKey(s, k))
                            << start << " after" << edits << ": " << s << "." << k;
                    }
                }
            }
        }
    }
}

TEST(ProfileFile, HugeLinesAndBinaryBytesReadWithinBounds) {
    std::string longValue(100000, 'v');
    std::string binary;
    for (int i = 0; i < 4096; ++i) {
        // 7919 is odd, so the products run through all 256 byte values, 16 times each in 4096
        // steps. Line breaks, brackets and equals signs are therefore among them.
        binary.push_back(static_cast<char>((i * 7919) & 0xFF));
    }
    // The long line of "[" counts as an open header, so it ends S and starts a section of its own.
    ProfileFile file(binary + "\r\n[S]\r\nk=" + longValue + "\r\n" + std::string(100000, '[') +
                     "\r\n[S2]\r\n" + std::string(100000, '=') + "\r\n");
    EXPECT_EQ(file.ReadText("S", "k", "", 256), std::string(255, 'v'));
    EXPECT_EQ(file.ReadText("S", "k", "", 200000), longValue);
    // The first "=" ends an empty key name. The other 99999 are the value, which the size of 256
    // cuts to 255.
    EXPECT_EQ(file.ReadText("S2", "", "", 256), std::string(255, '='));
}

TEST(ProfileFile, LoadTellsAMissingFileFromAnUnreadableOne) {
    TempDir dir;
    auto missing = ProfileFile::Load(dir.file("none.ini"));
    ASSERT_TRUE(missing.ok());
    EXPECT_FALSE(missing->has_value());

    dir.write("zaq.ini", "[S]\r\nk=v\r\n");
    auto loaded = ProfileFile::Load(dir.file("zaq.ini"));
    ASSERT_TRUE(loaded.ok());
    ASSERT_TRUE(loaded->has_value());
    EXPECT_EQ((*loaded)->ReadText("S", "k", "", 256), "v");

    // Root can read a file whatever its mode, so mode 0 would not make the file unreadable there.
    if (geteuid() != 0) {
        ASSERT_EQ(chmod(dir.file("zaq.ini").c_str(), 0), 0);
        auto unreadable = ProfileFile::Load(dir.file("zaq.ini"));
        EXPECT_FALSE(unreadable.ok());
    }
}

TEST(ProfileFile, SaveReplacesTheFileWithTheEditedBytes) {
    TempDir dir;
    dir.write("zaq.ini", "; keep\r\n[S]\r\nk=v\r\n");
    auto loaded = ProfileFile::Load(dir.file("zaq.ini"));
    ASSERT_TRUE(loaded.ok() && loaded->has_value());
    (*loaded)->WriteText("S", "k", "w");
    ASSERT_TRUE((*loaded)->Save(dir.file("zaq.ini")).ok());
    EXPECT_EQ(dir.read("zaq.ini"), "; keep\r\n[S]\r\nk=w\r\n");
}

// A sparse file costs no disk. The limit is refused before a byte is read, so neither a
// huge allocation nor a long read happens.
TEST(ProfileFile, AFileLargerThanTheLimitIsRefusedWithItsPathSizeAndLimit) {
    TempDir dir;
    const std::string path = dir.write("zaq.ini", "[S]\r\nk=v\r\n[T]\r\n");
    const std::string_view sections[] = {"S"};
    // The first size is one byte over the limit. The second, 5 GiB, does not fit in 32 bits, and
    // the message must still give it in full.
    for (std::uint64_t size : {kMaxSettingsFileSize + 1, std::uint64_t{5} << 30}) {
        // truncate only sets the length; the part added after the text reads as zero bytes.
        ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(size)), 0);
        auto whole = ProfileFile::Load(path);
        auto some = ProfileFile::LoadSections(path, sections);
        for (const Result<std::optional<ProfileFile>>* loaded : {&whole, &some}) {
            ASSERT_FALSE(loaded->ok()) << size;
            const std::string& message = loaded->error().message;
            EXPECT_NE(message.find(path), std::string::npos) << message;
            EXPECT_NE(message.find(std::to_string(size)), std::string::npos) << message;
            // The limit is 512 MiB, which is 512 * 1024 * 1024 = 536870912 bytes.
            EXPECT_NE(message.find("536870912"), std::string::npos) << message;
        }
    }
    // At the limit the file is read: here only up to the end of the section asked for.
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(kMaxSettingsFileSize)), 0);
    auto some = ProfileFile::LoadSections(path, sections);
    ASSERT_TRUE(some.ok() && some->has_value());
    EXPECT_EQ((*some)->ReadText("S", "k", "", 256), "v");
}

// Far more headers or keys than the engine indexes, so that sections and keys are also
// found by searching the bytes. Expected bytes are made by editing the text by hand.
TEST(ProfileFile, FilesOfManySectionsOrKeysReadAndWriteAsSmallOnesDo) {
    // The three bodies hold headers with an empty name, with one repeated name, and with the
    // distinct names S0 to S49999. Only the last one has keys before [S] and already contains
    // S49999, which is what the flag in the loop says.
    std::string empty, same, distinct;
    for (int i = 0; i < 100000; ++i) {
        empty += "[]\r\n";
        same += "[a]\r\n";
    }
    for (int i = 0; i < 50000; ++i) {
        const std::string n = std::to_string(i);
        distinct += "[S";
        distinct += n + "]\r\nk=" + n + "\r\n";
    }
    TempDir dir;
    for (const auto& [body, many] : {std::pair{&empty, false}, {&same, false}, {&distinct, true}}) {
        const std::string bytes = *body + "[S]\r\nk=v\r\n;end";
        ProfileFile file(bytes);
        EXPECT_EQ(file.ReadText("S", "k", "-", 256), "v");
        EXPECT_EQ(file.ReadText("", "k", "-", 256), "-");
        // In the second body [a] exists but has no key below it, so the fallback comes back there
        // too.
        EXPECT_EQ(file.ReadText("a", "k", "-", 256), "-");
        EXPECT_EQ(file.ReadText("S49999", "K", "-", 256), many ? "49999" : "-");
        const std::string_view wanted[] = {"S", "", "a", "S49999"};
        auto some = ProfileFile::LoadSections(dir.write("zaq.ini", bytes), wanted);
        ASSERT_TRUE(some.ok() && some->has_value());
        for (std::string_view section : wanted) {
            EXPECT_EQ((*some)->ReadText(section, "k", "-", 256),
                      file.ReadText(section, "k", "-", 256))
                << section;
        }
        file.WriteText("S", "k", "w");
        file.WriteText("S", "j", "1");
        // This rewrites a key in the distinct body but creates the section in the other two, so
        // the expected texts differ below.
        file.WriteText("S49999", "k", "x");
        file.WriteText("new", "n", "2");
        // The file's last line gets a line break before the sections added at its end.
        const std::string tail = "[S]\r\nk=w\r\nj=1\r\n;end\r\n";
        std::string expected = *body;
        if (many) {
            const std::string before = "[S49999]\r\nk=49999\r\n";
            // Here S49999 stands before [S] and is changed in place, which leaves [new] as the
            // only section added at the end.
            expected.replace(expected.find(before), before.size(), "[S49999]\r\nk=x\r\n");
            expected += tail + "[new]\r\nn=2\r\n";
        } else {
            expected += tail + "[S49999]\r\nk=x\r\n[new]\r\nn=2\r\n";
        }
        EXPECT_TRUE(file.bytes() == expected);
    }
}

// One section of many keys, with a duplicate and keys beyond what is indexed.
TEST(ProfileFile, ASectionOfManyKeysKeepsTheRulesOfFirstKeysAndLastKeyLines) {
    std::string lines;
    for (int i = 0; i < 100000; ++i) {
        const std::string n = std::to_string(i);
        lines += 'k';
        lines += n + "=" + n + "\r\n";
        // The two dup lines stand far apart, after k10 and after k90000, so the second is reached
        // only deep inside the section, as is the key named only.
        if (i == 10) {
            lines += "dup=first\r\n";
        }
        if (i == 90000) {
            lines += "dup=second\r\nonly=late\r\n";
        }
    }
    const std::string bytes = "[S]\r\n" + lines + "last=1\r\n;c\r\n[T]\r\nk0=t\r\n";
    ProfileFile file(bytes);
    EXPECT_EQ(file.ReadText("s", "K99999", "-", 256), "99999");
    EXPECT_EQ(file.ReadText("S", "only", "-", 256), "late");
    EXPECT_EQ(file.ReadText("S", "dup", "-", 256), "first");
    EXPECT_EQ(file.ReadText("T", "k0", "-", 256), "t");
    // Deleting the first dup uncovers the second one. The next delete, spelled in capitals,
    // removes that as well, and only then does the fallback appear.
    file.DeleteKey("S", "dup");
    EXPECT_EQ(file.ReadText("S", "dup", "-", 256), "second");
    file.DeleteKey("S", "DUP");
    EXPECT_EQ(file.ReadText("S", "dup", "-", 256), "-");
    // With this line gone, k99999 is the section's last key line, so the new key goes below it and
    // above ;c. Rewriting k99999 afterwards happens in place and keeps that order.
    file.DeleteKey("S", "last");
    file.WriteText("S", "new", "n");
    file.WriteText("S", "k99999", "x");
    std::string expected = lines;
    for (const std::string gone : {"dup=first\r\n", "dup=second\r\n"}) {
        expected.erase(expected.find(gone), gone.size());
    }
    // 14 is the length of k99999=99999 with its line break, 6 + 1 + 5 + 2.
    expected.replace(expected.find("k99999=99999\r\n"), 14, "k99999=x\r\nnew=n\r\n");
    EXPECT_TRUE(file.bytes() == "[S]\r\n" + expected + ";c\r\n[T]\r\nk0=t\r\n");
}

// An allocation that fails while loading is an error of the load, not an exception that
// ends the program. Run in a child whose address space is kept small.
TEST(ProfileFile, RunningOutOfMemoryWhileLoadingIsAnError) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    // Clang answers through __has_feature. The call has an #if of its own because a preprocessor
    // that lacks the operator could not parse it, even behind a defined() test on the same line.
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
#endif
    TempDir dir;
    const std::string path = dir.write("zaq.ini", "[S]\r\nk=v\r\n");
    // 256 MiB is below the size limit, so the load is not refused for its size, but it is more
    // than the 64 MiB the child gets to spare.
    ASSERT_EQ(truncate(path.c_str(), 256 << 20), 0);
    // The memory limit holds for a whole process, so it is set in a child and the tests that
    // follow keep their memory.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        long pages = 0;
        // The first number in statm is the size of the whole address space in pages, the quantity
        // that RLIMIT_AS limits.
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1) {
                pages = 0;
            }
            std::fclose(statm);
        }
        const rlim_t limit = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (64 << 20);
        const struct rlimit space { limit, limit };
        // Without the limit the load could succeed and prove nothing, so a failed setup ends with
        // a code of its own, 4.
        if (pages == 0 || setrlimit(RLIMIT_AS, &space) != 0) {
            _exit(4);
        }
        try {
            auto loaded = ProfileFile::Load(path);
            // The exit code tells the outcomes apart: 0 for an error that names the path, 1 for a
            // load that succeeded, 2 for an error without the path, and 3 below for an exception.
            // _exit leaves out the exit handlers and the unwritten output that the child inherited
            // from its parent.
            _exit(loaded.ok() ? 1 : loaded.error().message.find(path) == std::string::npos ? 2 : 0);
        } catch (...) {
            _exit(3);
        }
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // WEXITSTATUS means something only after a normal exit, so this has to be settled first.
    ASSERT_TRUE(WIFEXITED(status)) << "the child was ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace zaq
