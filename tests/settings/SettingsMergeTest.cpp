/*
 * Tests a three-way merge of settings: the record as loaded, the operator's edited copy of it, and
 * the file as another program has since left it. Save runs one merge on file texts built by the
 * helpers and hands back the bytes, the reported overlaps and any refusal, which the tests read
 * back key by key. A table pins down single situations; one random test then compares with a model
 * of the expected entries, and another checks rules that must hold for messy files. Most list
 * tests run on curves and mappings alike through Operator, since both lists have the same layout
 * in the file. Only curves have a selected number, N#, so its checks are left out for mappings.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "settings/ListEditing.h"
#include "settings/ProfileFile.h"
#include "settings/Settings.h"
#include "settings/SettingsDump.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsMerge.h"

namespace zaq {
namespace {

// Entries as name and directory (for a mapping: database directory and local directory).
using Entry = std::pair<std::string, std::string>;
using List = std::vector<Entry>;

// All names and directories differ, so an entry can still be recognised after one of its fields
// has changed.
const Entry kA{"A", "/a"}, kB{"B", "/b"}, kC{"C", "/c"};
const List kBase{kA, kB, kC};

// A settings file as another program writes it whole: both lists and their counts.
std::string FileWith(const List& curves, int current, const List& mappings,
                     std::string_view out = "/out") {
    // The counts are taken from the list sizes, so they agree with the entries; ListSection is for
    // files where they do not. N# is written even when the curve list is empty.
    std::string text = "[OUT]\r\nDIR=" + std::string(out) +
                       "\r\n[GODOGRAPH]\r\nTOTAL#=" + std::to_string(curves.size()) +
                       "\r\nN#=" + std::to_string(current) + "\r\nDIR=/g\r\n";
    // Entries are numbered from 0, each as a pair of keys: {kA, kB} gives NAME0=A, DIR0=/a,
    // NAME1=B, DIR1=/b.
    for (std::size_t i = 0; i < curves.size(); ++i) {
        text += "NAME" + std::to_string(i) + "=" + curves[i].first + "\r\nDIR" + std::to_string(i) +
                "=" + curves[i].second + "\r\n";
    }
    text += "[DIRSMAP]\r\n#=" + std::to_string(mappings.size()) + "\r\n";
    // Mappings use the same NAME and DIR keys as curves, so only the section tells the two lists
    // apart.
    for (std::size_t i = 0; i < mappings.size(); ++i) {
        text += "NAME" + std::to_string(i) + "=" + mappings[i].first + "\r\nDIR" +
                std::to_string(i) + "=" + mappings[i].second + "\r\n";
    }
    return text;
}

std::unique_ptr<Settings> Read(const std::string& bytes) {
    auto settings = std::make_unique<Settings>();
    ReadSettingsFile(ProfileFile(bytes), *settings);
    return settings;
}

// base is the file as loaded; edit is the operator's work on the record read from it;
// theirs is the file as the other program left it. The saved bytes and what was merged.
struct Saved {
    // Filled after a refusal as well, so a test can check that the file was left as the other
    // program wrote it.
    std::string bytes;
    // Titles of what both sides changed in different ways. Empty after a refusal too, so an empty
    // list alone does not mean that the merge went through.
    std::vector<std::string> overlaps;
    // Why the merge refused; empty when it did not.
    std::string refused;
};
Saved Save(const std::string& base, const std::function<void(Settings&)>& edit, std::string theirs,
           MergeScope scope = MergeScope::WholeRecord) {
    // The base goes into the merge both as a record and as a file, because a record alone cannot
    // show which keys the file really had. MergeBase holds a pointer to this file, so it has to
    // outlive the call below.
    const ProfileFile baseFile(base);
    auto loaded = Read(base);
    // A copy of the loaded record, so that before the edit runs the two differ in nothing and
    // every later difference is the operator's work.
    auto mine = std::make_unique<Settings>(*loaded);
    edit(*mine);
    // The merge writes into the other program's version, not into the base; whatever it leaves
    // alone is therefore the other program's.
    ProfileFile file(std::move(theirs));
    Result<std::vector<std::string>> overlaps =
        MergeSettings(MergeBase{*loaded, &baseFile}, *mine, file, scope);
    if (!overlaps) {
        return {file.bytes(), {}, overlaps.error().message};
    }
    return {file.bytes(), std::move(*overlaps), {}};
}

// The list the file holds, read key by key up to its count.
List ListIn(const ProfileFile& file, std::string_view section, std::string_view countKey) {
    List list;
    // std::stoi throws on a text that does not start with a number, so this helper suits only
    // files with a proper count. ReadList serves the careless ones.
    const auto count = std::stoi(file.ReadText(section, countKey, "0", 256));
    for (int i = 0; i < count; ++i) {
        // A key missing within the count shows up as "?", which no expected list contains, so a
        // gap in the numbering fails the comparison.
        list.emplace_back(file.ReadText(section, "NAME" + std::to_string(i), "?", 256),
                          file.ReadText(section, "DIR" + std::to_string(i), "?", 256));
    }
    return list;
}

// Lists are compared as text so that a failed check prints both in full: {kA, kB} becomes "A:/a
// B:/b " with a space after each entry.
std::string Show(const List& list) {
    std::string text;
    for (const auto& [name, dir] : list) {
        text += name + ":" + dir + " ";
    }
    return text;
}

// The operator's edits, through the list editing the pages use, on either list.
struct Operator {
    // Chooses the list for every method below, so one description of an edit can be run on curves
    // and on mappings.
    bool curves;
    // Success is expected here, so a caller must first make sure that the list has room.
    void append(Settings& s, const Entry& e) const {
        EXPECT_TRUE(curves ? AppendCurve(s, e.first, e.second)
                           : AppendMapping(s, e.first, e.second));
    }
    void remove(Settings& s, std::size_t i) const {
        EXPECT_TRUE(curves ? DeleteCurve(s, i) : DeleteMapping(s, i));
    }
    // Overwrites the two fields in place and touches nothing else in the record. The entry keeps
    // its position, which lets the merge see an edit rather than a deletion and an addition. The
    // index must be below the list's count.
    void edit(Settings& s, std::size_t i, const Entry& e) const {
        if (curves) {
            s.curves[i].name = e.first;
            s.curves[i].directory = e.second;
        } else {
            s.mappings[i].databaseDirectory = e.first;
            s.mappings[i].localDirectory = e.second;
        }
    }
};

// Each case starts from A, B, C with B selected, applies one change on each side and is run once
// for each list. The checks cover the merged entries and their order, the keys past the count, N#
// for curves, and the reported overlap.
TEST(SettingsMerge, ConcurrentEditsOfBothListsKeepEveryEntryWholeAndWhereItWasMade) {
    using Edit = std::function<void(const Operator&, Settings&)>;
    struct Case {
        const char* what;
        // The whole list as the other program leaves it, not a description of its edit; the merge
        // has to work out the edit by comparing with the base.
        List theirs;
        int theirsCurrent;  // the other program's N#; the base has 1 (B)
        Edit operatorEdit;
        List expected;
        // 65535 is expected where the selected curve is gone from the result, as when the other
        // program selects C and the operator deletes C.
        int expectedCurrent;  // -1: the case is about the mappings as much
        // Whether the merge must report that both sides changed the same thing. Two sides making
        // the same change, such as both deleting B, is no overlap.
        bool overlap;
    };
    const Entry kN{"N", "/n"}, kP{"PEER", "/peer"}, kO{"OP", "/op"};
    // N# is judged by the curve it names, not by its number. When the other program deletes A, B
    // moves from 1 to 0, so its N#=0 is still the choice of B and no change of selection.
    // Likewise, when the operator picks C as number 2, the file must get 1, because C stands there
    // once A is gone.
    const Case cases[] = {
        {"other deletes A, operator edits B's directory",
         {kB, kC},
         0,
         [](const Operator& op, Settings& s) {
             // Position 1 counts in the operator's list. In the other program's file B has moved
             // to 0 and C stands at 1, so saving by position would overwrite C.
             op.edit(s, 1, {"B", "/b2"});
         },
         {{"B", "/b2"}, kC},
         0,
         false},
        {"other deletes A and appends N, operator deletes C",
         {kB, kC, kN},
         0,
         [](const Operator& op, Settings& s) { op.remove(s, 2); },
         {kB, kN},
         0,
         false},
        {"other appends PEER, operator appends OP",
         {kA, kB, kC, kP},
         1,
         [&](const Operator& op, Settings& s) { op.append(s, kO); },
         {kA, kB, kC, kP, kO},
         1,
         false},
        {"other appends PEER, operator deletes A",
         {kA, kB, kC, kP},
         1,
         [](const Operator& op, Settings& s) { op.remove(s, 0); },
         {kB, kC, kP},
         1,
         false},
        {"other deletes B, operator changes another key",
         {kA, kC},
         65535,
         [](const Operator&, Settings& s) { s.resultsDirectory = "/out2"; },
         {kA, kC},
         65535,
         false},
        {"other deletes A, operator selects C",
         {kB, kC},
         0,
         [](const Operator&, Settings& s) { s.currentCurve = 2; },
         {kB, kC},
         1,
         false},
        {"other selects C, operator deletes A",
         {kA, kB, kC},
         2,
         [](const Operator& op, Settings& s) { op.remove(s, 0); },
         {kB, kC},
         1,
         false},
        {"other renames B, operator edits C",
         {kA, {"B2", "/b"}, kC},
         1,
         [](const Operator& op, Settings& s) {
             // The two edits are on different entries, B and C, so both are kept and nothing is
             // reported.
             op.edit(s, 2, {"C", "/c2"});
         },
         {kA, {"B2", "/b"}, {"C", "/c2"}},
         1,
         false},
        {"other edits B's directory, operator renames B",
         {kA, {"B", "/bt"}, kC},
         1,
         [](const Operator& op, Settings& s) {
             // The sides changed different fields of one entry, yet the fields are not combined:
             // the operator's entry wins whole as X:/b, never X:/bt, which neither side held. The
             // other program's directory is lost by this, hence the overlap.
             op.edit(s, 1, {"X", "/b"});
         },
         {kA, {"X", "/b"}, kC},
         1,
         true},
        {"other edits B's directory, operator deletes B",
         {kA, {"B", "/bt"}, kC},
         1,
         [](const Operator& op, Settings& s) { op.remove(s, 1); },
         {kA, kC},
         -1,
         true},
        {"other deletes B, operator edits B",
         {kA, kC},
         0,
         [](const Operator& op, Settings& s) {
             // An edit outweighs the other side's deletion, so B comes back, but at the end of the
             // list and not in its old place. N# stays 0 because the other program moved the
             // selection to A and the operator made no choice.
             op.edit(s, 1, {"B", "/b2"});
         },
         {kA, kC, {"B", "/b2"}},
         0,
         true},
        {"other selects C, operator deletes C",
         {kA, kB, kC},
         2,
         [](const Operator& op, Settings& s) { op.remove(s, 2); },
         {kA, kB},
         65535,
         false},
        {"both delete B",
         {kA, kC},
         1,
         [](const Operator& op, Settings& s) { op.remove(s, 1); },
         {kA, kC},
         -1,
         false},
        {"other appends a copy of A, operator deletes the first A",
         {kA, kB, kC, kA},
         1,
         [](const Operator& op, Settings& s) { op.remove(s, 0); },
         {kB, kC, kA},
         -1,
         false},
        {"both append N",
         {kA, kB, kC, kN},
         1,
         [&](const Operator& op, Settings& s) { op.append(s, kN); },
         {kA, kB, kC, kN},
         1,
         false},
        {"both append N, operator twice",
         {kA, kB, kC, kN},
         1,
         [&](const Operator& op, Settings& s) {
             // The N in the file pairs with just one of the operator's two, so the result holds N
             // twice: not once, and not three times.
             op.append(s, kN);
             op.append(s, kN);
         },
         {kA, kB, kC, kN, kN},
         1,
         false},
        {"nobody else wrote, operator deletes B and appends N",
         kBase,
         1,
         [&](const Operator& op, Settings& s) {
             // With their file equal to the base, the result must be exactly the operator's list,
             // closed up after the deletion.
             op.remove(s, 1);
             op.append(s, kN);
         },
         {kA, kC, kN},
         -1,
         false},
    };
    for (const bool curves : {true, false}) {
        const Operator op{curves};
        for (const Case& c : cases) {
            const std::string what = std::string(curves ? "curves: " : "mappings: ") + c.what;
            const int baseCurrent = 1;
            // The list not under test is left empty, so a mix-up between the two sections would
            // show in the result.
            const std::string base =
                curves ? FileWith(kBase, baseCurrent, {}) : FileWith({}, baseCurrent, kBase);
            // For mappings the case's own N# is not used; the file keeps the base's number, and no
            // change of selection comes into play.
            const std::string theirs = curves ? FileWith(c.theirs, c.theirsCurrent, {})
                                              : FileWith({}, baseCurrent, c.theirs);
            // Filled inside the edit callback, since Save does not hand out the operator's record.
            List mine;
            const Saved saved = Save(
                base,
                [&](Settings& s) {
                    if (curves) {
                        // The number the file already holds, so it is no new choice. It is set
                        // before the case's own edit, which may then select another curve.
                        s.currentCurve = 1;
                    }
                    c.operatorEdit(op, s);
                    for (std::size_t i = 0; i < (curves ? s.curveCount : s.mappingCount); ++i) {
                        mine.push_back(
                            curves ? Entry{s.curves[i].name.str(), s.curves[i].directory.str()}
                                   : Entry{s.mappings[i].databaseDirectory.str(),
                                           s.mappings[i].localDirectory.str()});
                    }
                },
                theirs);
            const ProfileFile file(saved.bytes);
            const std::string section = curves ? "GODOGRAPH" : "DIRSMAP";
            const List result = ListIn(file, section, curves ? "TOTAL#" : "#");
            EXPECT_EQ(Show(result), Show(c.expected)) << what;
            // Every saved entry is one that one side held whole.
            for (const Entry& entry : result) {
                // Both fields have to match, so an entry put together from one side's name and the
                // other's directory is found in none of the three lists.
                auto held = [&](const List& list) {
                    return std::find(list.begin(), list.end(), entry) != list.end();
                };
                EXPECT_TRUE(held(kBase) || held(mine) || held(c.theirs))
                    << what << ": " << entry.first << ":" << entry.second;
            }
            // No key of a listed entry is left beyond the count.
            for (std::size_t i = result.size(); i < 8; ++i) {
                EXPECT_FALSE(file.HasKey(section, "NAME" + std::to_string(i))) << what << i;
                EXPECT_FALSE(file.HasKey(section, "DIR" + std::to_string(i))) << what << i;
            }
            // N# is left unchecked where the case gives -1, and for mappings throughout.
            if (curves && c.expectedCurrent >= 0) {
                EXPECT_EQ(file.ReadText("GODOGRAPH", "N#", "", 256),
                          std::to_string(c.expectedCurrent))
                    << what;
            }
            // The merge must report the list by exactly this title. Comparing the whole vector
            // also rules out a title for anything else.
            const std::string title = curves ? "список годографов" : "список отображений каталогов";
            EXPECT_EQ(saved.overlaps,
                      c.overlap ? std::vector<std::string>{title} : std::vector<std::string>{})
                << what;
        }
    }
}

// Dice of the test's own: the standard distributions differ between libraries, and a seed
// must give the same cases everywhere.
struct Dice {
    // Each draw moves the generator on, so adding, removing or moving a draw in a test changes
    // everything that follows in the same seed.
    explicit Dice(std::uint32_t seed) : gen(seed) {}
    // An empty range gives 0 without drawing. That 0 is no valid index into an empty list, so
    // callers check for emptiness before they use it as one.
    std::size_t below(std::size_t n) { return n == 0 ? 0 : gen() % n; }
    // below(100) gives 0 to 99, so chance(10) is true for 0 to 9, ten values in a hundred.
    bool chance(unsigned percent) { return below(100) < percent; }
    std::mt19937 gen;
};

// An entry and which entry it is: its number in the list as loaded, or a new number.
struct Tracked {
    // The merge never sees this number. It lets the test say which entries belong together without
    // repeating the matching that it is meant to check.
    int id;
    Entry value;
};

std::string ShowTracked(const std::vector<Tracked>& list) {
    List entries;
    for (const Tracked& t : list) {
        entries.push_back(t.value);
    }
    return Show(entries);
}

// Applies random edits to both sides while keeping a tracked model of each, works out the expected
// list from the ids, and compares it with the saved file. Odd seeds use curves and even ones
// mappings; every third seed saves with ChangesOnly, which must give the same lists.
TEST(SettingsMerge, RandomEditsOnBothSidesGiveTheEntryByEntryResult) {
    // Every text is new, so an entry is known by its text alone; each side edits an entry at
    // most once on the file's side, so the save can still find it by one field. zaqctl set
    // merges lists as the window does.
    int overfilled = 0;
    for (std::uint32_t seed = 1; seed <= 400; ++seed) {
        Dice dice(seed);
        const bool curves = seed % 2 == 1;
        const Operator op{curves};
        int fresh = 0;
        // Names and directories draw on one counter, so no text occurs twice, not even across the
        // two fields: the first entry is n1:/d2, the next n3:/d4.
        auto freshName = [&] { return "n" + std::to_string(++fresh); };
        auto freshDir = [&] { return "/d" + std::to_string(++fresh); };
        std::vector<Tracked> base;
        // Now and then a list near its room of 256, which the two sides may overfill.
        const bool full = dice.chance(10);
        // A full list has 252 to 256 entries, others 0 to 6. Each side makes at most four edits,
        // so from 254 entries two additions on each side make 258, too many, although neither side
        // went past 256 by itself.
        const std::size_t baseSize = full ? 252 + dice.below(5) : dice.below(7);
        for (std::size_t i = 0; i < baseSize; ++i) {
            base.push_back({static_cast<int>(i), {freshName(), freshDir()}});
        }
        int nextId = 1000;  // above every position of the list as loaded
        // A position in the given list, or 65535 for no selection. An empty list always gives
        // 65535, as it has no position to name.
        auto current = [&](const std::vector<Tracked>& list) {
            return dice.chance(20) || list.empty() ? 65535
                                                   : static_cast<int>(dice.below(list.size()));
        };
        const int baseCurrent = current(base);

        std::vector<Tracked> theirs = base;
        int theirsCurrent = baseCurrent;
        std::set<int> theirsEdited;
        // Zero to four edits, so some seeds leave the other program's side unchanged and test the
        // operator's edits alone.
        for (std::size_t n = dice.below(5); n > 0; --n) {
            // In a nearly full list about half the turns are turned into additions, without which
            // the two sides would seldom overfill it together.
            const std::size_t what = full && dice.chance(50) ? 1 : dice.below(5);
            if (what == 0 && !theirs.empty()) {
                theirs.erase(theirs.begin() +
                             static_cast<std::ptrdiff_t>(dice.below(theirs.size())));
            } else if (what == 1 && theirs.size() < kListCapacity) {
                // Each side stays within the capacity by itself, so only the merge of both can
                // exceed it.
                theirs.push_back({nextId++, {freshName(), freshDir()}});
            } else if (what == 2 && !theirs.empty()) {
                Tracked& t = theirs[dice.below(theirs.size())];
                // The insertion fails for an entry already edited, and the turn then passes
                // without a change. A second edit could replace the other field as well and leave
                // no loaded text to recognise the entry by.
                if (theirsEdited.insert(t.id).second) {
                    (dice.chance(50) ? t.value.first : t.value.second) =
                        dice.chance(50) ? freshName() : freshDir();
                }
            } else if (what == 3 && theirs.size() > 1) {
                // Both draws may give the same position, which changes nothing. A swap moves
                // entries without altering them, so the result must follow the file's new order
                // and report no overlap for it.
                std::swap(theirs[dice.below(theirs.size())], theirs[dice.below(theirs.size())]);
            } else {
                // Also reached when the drawn edit was not possible, such as a deletion from an
                // empty list. Later edits do not adjust the number, so it may end up naming
                // another curve or none; the check of N# therefore resolves it against the
                // finished list.
                theirsCurrent = current(theirs);
            }
        }
        List theirsList;
        for (const Tracked& t : theirs) {
            theirsList.push_back(t.value);
        }

        // A model of the operator's list, changed in step with the record inside the callback
        // below.
        std::vector<Tracked> mine = base;
        int mineCurrent = baseCurrent;
        List baseList;
        for (const Tracked& t : base) {
            baseList.push_back(t.value);
        }
        const std::string baseFile =
            curves ? FileWith(baseList, baseCurrent, {}) : FileWith({}, baseCurrent, baseList);
        const std::string theirsFile = curves ? FileWith(theirsList, theirsCurrent, {})
                                              : FileWith({}, baseCurrent, theirsList);
        const Saved saved = Save(
            baseFile,
            [&](Settings& s) {
                for (std::size_t n = dice.below(5); n > 0; --n) {
                    // Four kinds of edit against five for the other program: the operator does not
                    // reorder entries here.
                    const std::size_t what = full && dice.chance(50) ? 1 : dice.below(4);
                    if (what == 0 && !mine.empty()) {
                        // The index is drawn once and used for both the record and the model. If
                        // the two drifted apart, the expected list would be wrong and a correct
                        // merge would fail.
                        const std::size_t i = dice.below(mine.size());
                        op.remove(s, i);
                        mine.erase(mine.begin() + static_cast<std::ptrdiff_t>(i));
                    } else if (what == 1 && mine.size() < kListCapacity) {
                        const Entry e{freshName(), freshDir()};
                        op.append(s, e);
                        mine.push_back({nextId++, e});
                    } else if (what == 2 && !mine.empty()) {
                        const std::size_t i = dice.below(mine.size());
                        Entry e = mine[i].value;
                        // 0 changes the name, 1 the directory, 2 both. Unlike the other program,
                        // the operator may replace both texts: the entry keeps its place in the
                        // record, so it need not be recognised by what it says.
                        const std::size_t field = dice.below(3);
                        if (field != 1) {
                            e.first = freshName();
                        }
                        if (field != 0) {
                            e.second = freshDir();
                        }
                        op.edit(s, i, e);
                        mine[i].value = e;
                    } else if (curves) {
                        mineCurrent = current(mine);
                    }
                }
                if (curves) {
                    // Set after all edits, so whatever the list functions did to the selection
                    // gives way to the model's number. 65535 is the largest value that fits the 16
                    // bits.
                    s.currentCurve = static_cast<std::uint16_t>(mineCurrent);
                }
            },
            theirsFile, seed % 3 == 0 ? MergeScope::ChangesOnly : MergeScope::WholeRecord);

        // Ids below the base's size are positions in the loaded list; those from 1000 up belong to
        // entries that one side added.
        auto inBase = [&](int id) { return id < static_cast<int>(base.size()); };
        auto find = [](const std::vector<Tracked>& list, int id) {
            return std::find_if(list.begin(), list.end(),
                                [&](const Tracked& t) { return t.id == id; });
        };
        // Looks the entry up in the base by its id, so it may be used only for ids that pass
        // inBase.
        auto edited = [&](const Tracked& t) { return t.value != base[t.id].value; };
        // The file's entries in its order, as the operator left those the operator touched;
        // then the operator's own: those added, and those edited that the other deleted.
        std::vector<Tracked> expected;
        // An entry of the base that is missing from the operator's list is dropped here even if
        // the other program edited it: the operator's deletion wins.
        for (const Tracked& t : theirs) {
            if (!inBase(t.id)) {
                expected.push_back(t);
            } else if (auto m = find(mine, t.id); m != mine.end()) {
                expected.push_back(edited(*m) ? *m : t);
            }
        }
        // Taken in the operator's order. From a base of A and B, if the other program deletes A
        // while the operator edits A and appends N, the result is B, the edited A, then N.
        for (const Tracked& m : mine) {
            if (!inBase(m.id) || (find(theirs, m.id) == theirs.end() && edited(m))) {
                expected.push_back(m);
            }
        }
        const std::string what = "seed " + std::to_string(seed);
        // The limit applies to the merged list, and the refusal must give the size that list would
        // have had.
        if (expected.size() > kListCapacity) {
            ++overfilled;
            // Refused, and the file left as it was: no entry is dropped without a word.
            EXPECT_NE(saved.refused.find(std::to_string(expected.size()) + " записей"),
                      std::string::npos)
                << what << saved.refused;
            EXPECT_EQ(saved.bytes, theirsFile) << what;
            continue;
        }
        EXPECT_EQ(saved.refused, "") << what;
        const ProfileFile file(saved.bytes);
        const std::string section = curves ? "GODOGRAPH" : "DIRSMAP";
        const List result = ListIn(file, section, curves ? "TOTAL#" : "#");
        // Stops the test on a difference, because the N# check below counts positions in the
        // expected list, and these mean nothing once the saved list is another one.
        ASSERT_EQ(Show(result), ShowTracked(expected)) << what;
        // The operator removes at most four entries from the file's list, so any leftover keys
        // would lie well within these sixteen numbers.
        for (std::size_t i = result.size(); i < result.size() + 16; ++i) {
            EXPECT_FALSE(file.HasKey(section, "NAME" + std::to_string(i))) << what << " " << i;
            EXPECT_FALSE(file.HasKey(section, "DIR" + std::to_string(i))) << what << " " << i;
        }
        // Both changed one entry, and the operator's version won: the confirmation says so.
        bool overlap = false;
        for (const Tracked& b : base) {
            const auto m = find(mine, b.id);
            const auto t = find(theirs, b.id);
            const bool mineChanged = m != mine.end() && edited(*m);
            const bool theirsChanged = t != theirs.end() && edited(*t);
            // Three ways to clash: the operator deleted what the other program edited, edited what
            // it deleted, or both edited the entry to different texts. An entry deleted on both
            // sides is no clash.
            overlap |= (m == mine.end() && theirsChanged) || (mineChanged && t == theirs.end()) ||
                       (mineChanged && theirsChanged && m->value != t->value);
        }
        // The title appears once, however many entries clashed.
        auto overlaps = [&](bool both) {
            return both ? std::vector<std::string>{curves ? "список годографов"
                                                          : "список отображений каталогов"}
                        : std::vector<std::string>{};
        };
        // Mappings have no selection, so their overlap is settled by the entries alone; for curves
        // the choice of N# may still add one.
        if (!curves) {
            EXPECT_EQ(saved.overlaps, overlaps(overlap)) << what;
            continue;
        }
        // N# names the curve the operator selected, else the one the other program did; a
        // number past a side's list selects none (a choice of its own, told by the number),
        // and stays only while it names no curve.
        auto selectedIn = [](const std::vector<Tracked>& list, int number) {
            // A position in the list gives that entry's id, 0 or above; any other number gives a
            // negative value of its own, so 65535 becomes -65536. Two sides holding the same
            // number past their lists thus count as having made the same choice.
            return number < static_cast<int>(list.size()) ? list[number].id : -1 - number;
        };
        // Turns a side's choice back into a number in the merged list, where entries may have
        // moved.
        auto placed = [&](int selected, int number) {
            if (selected < 0) {
                // A number 5 stays 5 while the merged list has up to five curves. In a list of
                // seven it would name the sixth, which nobody chose, so 65535 takes its place.
                return number >= static_cast<int>(expected.size()) ? number : 65535;
            }
            const auto at = find(expected, selected);
            // A selected curve that did not survive the merge leaves no selection, rather than
            // passing it on to its neighbour.
            return at == expected.end() ? 65535 : static_cast<int>(at - expected.begin());
        };
        const int mineSelected = selectedIn(mine, mineCurrent);
        const int baseSelected = selectedIn(base, baseCurrent);
        const int theirsSelected = selectedIn(theirs, theirsCurrent);
        const int theirsChoice = placed(theirsSelected, theirsCurrent);
        const int mineChoice = placed(mineSelected, mineCurrent);
        // Compared by entry and not by number: number 2 in a list that has lost an earlier entry
        // names another curve, and so counts as a choice.
        const bool mineSelects = mineSelected != baseSelected;
        const std::string expectedCurrent = std::to_string(mineSelects ? mineChoice : theirsChoice);
        // Selections clash only if both sides moved away from the base and their choices end up at
        // different numbers in the merged list. Choosing the same curve on both sides is no
        // overlap.
        overlap |= mineSelects && theirsSelected != baseSelected && mineChoice != theirsChoice;
        EXPECT_EQ(saved.overlaps, overlaps(overlap)) << what;
        EXPECT_EQ(file.ReadText("GODOGRAPH", "N#", "", 256), expectedCurrent)
            << what << " base " << ShowTracked(base) << baseCurrent << " theirs "
            << ShowTracked(theirs) << theirsCurrent << " mine " << ShowTracked(mine) << mineCurrent;
    }
    // Guards the test itself: if no seed overfilled a list, the checks of the refusal would never
    // run and nobody would notice.
    EXPECT_GT(overfilled, 0);
}

// A list section as a careless writer leaves it: any count text, entries at 0 to n - 1, then
// whatever else stands behind them (markers, stale keys).
std::string ListSection(bool curves, std::string_view countText, int current, const List& list,
                        const std::vector<std::pair<std::string, std::string>>& behind) {
    // Writes the count text as it is given, without comparing it with the list, and holds only the
    // one section under test besides OUT.
    std::string text = curves ? "[GODOGRAPH]\r\nTOTAL#=" + std::string(countText) +
                                    "\r\nN#=" + std::to_string(current) + "\r\nDIR=/g\r\n"
                              : "[DIRSMAP]\r\n#=" + std::string(countText) + "\r\n";
    for (std::size_t i = 0; i < list.size(); ++i) {
        text += "NAME" + std::to_string(i) + "=" + list[i].first + "\r\nDIR" + std::to_string(i) +
                "=" + list[i].second + "\r\n";
    }
    // These keys come complete with their numbers. The caller picks numbers from the list's size
    // upwards, so none of them repeats the key of a written entry.
    for (const auto& [key, value] : behind) {
        text += key + "=" + value + "\r\n";
    }
    return "[OUT]\r\nDIR=/out\r\n" + text;
}

// The list as ZAQ reads it: up to the count, at most 256, a missing key read as empty.
List ReadList(const ProfileFile& file, bool curves) {
    // Reads through ReadSettingsFile and not key by key as ListIn does, so an odd count is taken
    // the way the program takes it, and no exception comes from std::stoi.
    auto settings = std::make_unique<Settings>();
    ReadSettingsFile(file, *settings);
    List list;
    for (std::size_t i = 0; i < (curves ? settings->curveCount : settings->mappingCount); ++i) {
        list.push_back(
            curves ? Entry{settings->curves[i].name.str(), settings->curves[i].directory.str()}
                   : Entry{settings->mappings[i].databaseDirectory.str(),
                           settings->mappings[i].localDirectory.str()});
    }
    return list;
}

// With repeated texts there is no telling which entry belongs to which, so no exact result is
// worked out here. Instead the test checks what must hold for every outcome: the count is right,
// entries are whole, no listed keys are left over, and a refusal changes nothing.
TEST(SettingsMerge, RandomEditsOfCarelessFilesKeepTheInvariants) {
    // Few texts, so that entries repeat, differ only in case or are empty; counts that are no
    // number, above the entries present or above 256; markers and stale keys behind the count.
    const std::string names[] = {"A", "a", "B", ""};
    const std::string dirs[] = {"/a", "/A", "/b", ""};
    int refusals = 0;
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        Dice dice(seed);
        const bool curves = seed % 2 == 1;
        const Operator op{curves};
        const std::string section = curves ? "GODOGRAPH" : "DIRSMAP";
        auto any = [&] { return Entry{names[dice.below(4)], dirs[dice.below(4)]}; };
        const bool full = dice.chance(15);
        List baseList;
        // A full list has 250 to 256 entries, others 0 to 7.
        for (std::size_t i = 0, n = full ? 250 + dice.below(7) : dice.below(8); i < n; ++i) {
            baseList.push_back(any());
        }
        auto countText = [&](std::size_t size) -> std::string {
            // Two of the six draws fall to the default and give the plain size, as does case 3 for
            // a short list, so proper counts stay the most frequent.
            switch (dice.below(6)) {
                case 0:
                    return "abc";
                case 1:
                    return std::to_string(size + 1 + dice.below(3));  // keys missing
                case 2:
                    return std::to_string(size) + " curves";
                case 3:
                    return size >= 250 ? "300" : std::to_string(size);
                default:
                    return std::to_string(size);
            }
        };
        // Behind the entries and the count: inside the count a marker is a curve's text.
        auto behind = [&](std::size_t size, const std::string& count) {
            std::vector<std::pair<std::string, std::string>> keys;
            if (dice.chance(30)) {
                // The first number past both the entries and the count, or the one after it: with
                // three entries and a count of 5, the marker goes to 5 or 6.
                const std::string at = std::to_string(
                    std::max<std::size_t>(size, DecimalTextValue(count)) + dice.below(2));
                keys.emplace_back("NAME" + at, std::string(kDeletionMarker));
                // Half the time only the name carries the marker, with an ordinary directory
                // beside it.
                keys.emplace_back("DIR" + at,
                                  dice.chance(50) ? std::string(kDeletionMarker) : "/x");
            }
            return keys;
        };
        auto current = [&](std::size_t size) {
            // The draw runs from 0 to size + 1, so its two highest values name no curve: with
            // three curves, 3 and 4 are already past the list.
            return dice.chance(20) ? 65535 : static_cast<int>(dice.below(size + 2));
        };
        const std::string baseCount = countText(baseList.size());
        const std::string baseFile = ListSection(curves, baseCount, current(baseList.size()),
                                                 baseList, behind(baseList.size(), baseCount));
        const List loaded = ReadList(ProfileFile(baseFile), curves);

        // The other program starts from the list as it is read, not as it was written, since an
        // odd count may have cut it short or added empty entries.
        List theirsList = loaded;
        int theirsCurrent = current(loaded.size());
        for (std::size_t n = dice.below(5); n > 0; --n) {
            const std::size_t what = dice.below(4);
            if (what == 0 && !theirsList.empty()) {
                theirsList.erase(theirsList.begin() +
                                 static_cast<std::ptrdiff_t>(dice.below(theirsList.size())));
            } else if (what == 1) {
                // No check against the capacity here: the other program may write more than 256
                // entries, of which reading takes only the first 256.
                theirsList.push_back(any());
            } else if (what == 2 && !theirsList.empty()) {
                Entry& e = theirsList[dice.below(theirsList.size())];
                (dice.chance(50) ? e.first : e.second) =
                    dice.chance(50) ? names[dice.below(4)] : dirs[dice.below(4)];
            } else if (theirsList.size() > 1) {
                std::swap(theirsList[dice.below(theirsList.size())],
                          theirsList[dice.below(theirsList.size())]);
            }
        }
        // In about one case in five nobody else wrote, and their file is the base byte for byte;
        // the list edited above then goes unused.
        const bool theirsWrote = dice.chance(80);
        const std::string theirsCount = countText(theirsList.size());
        const std::string theirsFile =
            theirsWrote ? ListSection(curves, theirsCount, theirsCurrent, theirsList,
                                      behind(theirsList.size(), theirsCount))
                        : baseFile;
        const ProfileFile theirsProfile(theirsFile);
        // The checks below use this list and not theirsList, because the count text decides how
        // many of the written entries are read at all.
        const List theirs = ReadList(theirsProfile, curves);
        // Kept as a whole record because the last check needs the other side's selection as it was
        // read.
        auto theirsRecord = std::make_unique<Settings>();
        ReadSettingsFile(theirsProfile, *theirsRecord);

        const bool edits = dice.chance(80);
        const MergeScope scope =
            dice.chance(25) ? MergeScope::ChangesOnly : MergeScope::WholeRecord;
        List mine;
        int mineCurrent = -1;
        const Saved saved = Save(
            baseFile,
            [&](Settings& s) {
                for (std::size_t n = edits ? dice.below(6) : 0; n > 0; --n) {
                    // Taken anew on each turn, since the edit before may have changed the count.
                    const std::size_t size = curves ? s.curveCount : s.mappingCount;
                    const std::size_t what = dice.below(4);
                    if (what == 0 && size > 0) {
                        op.remove(s, dice.below(size));
                        if (curves && dice.chance(50)) {
                            s.currentCurve = 0;  // as the page leaves it after a deletion
                        }
                    } else if (what == 1 && size < kListCapacity &&
                               scope == MergeScope::WholeRecord) {
                        // zaqctl set adds no entry but by a count.
                        op.append(s, any());
                    } else if (what == 2 && size > 0) {
                        const std::size_t i = dice.below(size);
                        Entry e = curves
                                      ? Entry{s.curves[i].name.str(), s.curves[i].directory.str()}
                                      : Entry{s.mappings[i].databaseDirectory.str(),
                                              s.mappings[i].localDirectory.str()};
                        (dice.chance(50) ? e.first : e.second) =
                            dice.chance(50) ? names[dice.below(4)] : dirs[dice.below(4)];
                        op.edit(s, i, e);
                    } else if (curves) {
                        // Takes the turns whose edit was not possible as well, among them an
                        // addition under ChangesOnly. The number may lie past the list, as in a
                        // careless file.
                        s.currentCurve = static_cast<std::uint16_t>(current(size));
                    }
                }
                for (std::size_t i = 0; i < (curves ? s.curveCount : s.mappingCount); ++i) {
                    mine.push_back(curves
                                       ? Entry{s.curves[i].name.str(), s.curves[i].directory.str()}
                                       : Entry{s.mappings[i].databaseDirectory.str(),
                                               s.mappings[i].localDirectory.str()});
                }
                // Read after the last edit, as the list above is, so both describe the record that
                // is handed to the merge.
                mineCurrent = s.currentCurve;
            },
            theirsFile, scope);
        // Both files go into the message in full, because a failure can be understood only from
        // their exact counts, markers and stale keys.
        const std::string what = "seed " + std::to_string(seed) + "\n" + baseFile + "\n" +
                                 theirsFile + "\nmine " + Show(mine);
        // A short base is read as ten entries at most, seven written and a count up to three too
        // high. A few edits on each side cannot bring that near 256, so a refusal there would be
        // wrong.
        if (!saved.refused.empty()) {
            ++refusals;
            // Refused only for want of room, and then nothing is written.
            EXPECT_TRUE(full) << what << saved.refused;
            EXPECT_NE(saved.refused.find("256"), std::string::npos) << what;
            EXPECT_EQ(saved.bytes, theirsFile) << what;
            continue;
        }
        if (!edits && scope == MergeScope::ChangesOnly) {
            // Nothing to save but what the file holds.
            EXPECT_EQ(saved.bytes, theirsFile) << what;
        }
        const ProfileFile file(saved.bytes);
        const List result = ReadList(file, curves);
        // The count is the entries written: all of them, and nothing past 256.
        EXPECT_LE(result.size(), kListCapacity) << what;
        const std::string countKey = curves ? "TOTAL#" : "#";
        // The count in the file may still say 300 where the merge had no reason to write it, so it
        // is capped as in reading before it is compared with the entries read.
        EXPECT_EQ(std::min<std::size_t>(
                      DecimalTextValue(file.ReadText(section, countKey, "0", 256)), kListCapacity),
                  result.size())
            << what;
        auto held = [](const List& list, const Entry& e) {
            return std::find(list.begin(), list.end(), e) != list.end();
        };
        for (std::size_t i = 0; i < result.size(); ++i) {
            // Every entry is one a side held whole.
            EXPECT_TRUE(held(loaded, result[i]) || held(mine, result[i]) || held(theirs, result[i]))
                << what << " at " << i << ": " << result[i].first << ":" << result[i].second;
            // With ChangesOnly a key that was missing within the count may stay missing, so both
            // keys are demanded only of a save of the whole record.
            if (scope == MergeScope::WholeRecord) {
                EXPECT_TRUE(file.HasKey(section, "NAME" + std::to_string(i))) << what << i;
                EXPECT_TRUE(file.HasKey(section, "DIR" + std::to_string(i))) << what << i;
            }
        }
        // No key of an entry the file listed stays past the count.
        for (std::size_t i = result.size(); i < theirs.size(); ++i) {
            EXPECT_FALSE(file.HasKey(section, "NAME" + std::to_string(i))) << what << " " << i;
            EXPECT_FALSE(file.HasKey(section, "DIR" + std::to_string(i))) << what << " " << i;
        }
        if (curves) {
            // N# names a curve only when a side selected one (which one, the test with texts
            // of their own checks); a number past the lists never comes to name one.
            const auto number = DecimalTextValue(file.ReadText(section, "N#", "0", 256));
            // Suppose each side has four curves and N#=4, which selects none. If the merged list
            // grows to five, 4 would name the last curve, so it must not be kept.
            if (number < result.size()) {
                EXPECT_TRUE(mineCurrent < static_cast<int>(mine.size()) ||
                            theirsRecord->currentCurve < theirs.size())
                    << what << " N#=" << number;
            }
        }
    }
    // The seeds reach the refusal too.
    EXPECT_GT(refusals, 0);
}

// Entries may be matched by one equal field, but two empty fields say nothing. Were "":/u and
// "":/v taken for one entry, the added one would look like an edit of the entry the operator
// deleted, and would be dropped with it.
TEST(SettingsMerge, AnEmptyFieldDoesNotMakeTwoEntriesOne) {
    // The other program deletes the unnamed entry and adds another; the operator deletes the
    // first one too. The new one is no edit of it and stays.
    const Entry unnamed{"", "/u"}, other{"", "/v"}, noPath{"P", ""}, otherNoPath{"Q", ""};
    for (const bool curves : {true, false}) {
        for (const auto& [was, added] :
             {std::pair{unnamed, other}, std::pair{noPath, otherNoPath}}) {
            // The added entry stands at the deleted one's position and shares its empty field, so
            // both position and text invite the wrong match.
            const List base{kA, was}, theirs{kA, added};
            const Saved saved = Save(
                curves ? FileWith(base, 0, {}) : FileWith({}, 0, base),
                [&](Settings& s) { Operator{curves}.remove(s, 1); },
                curves ? FileWith(theirs, 0, {}) : FileWith({}, 0, theirs));
            EXPECT_EQ(Show(ListIn(ProfileFile(saved.bytes), curves ? "GODOGRAPH" : "DIRSMAP",
                                  curves ? "TOTAL#" : "#")),
                      Show(theirs))
                << curves;
        }
    }
}

// The stale keys stand at number 1, the very one the appended entry gets. Its directory is empty,
// so a save that skipped empty values would leave /old under the new name.
TEST(SettingsMerge, KeysLeftBehindTheCountNeverMixIntoAnAppendedEntry) {
    for (const char* left : {"old", "KEY_FOR_DELETE"}) {
        const std::string file =
            "[GODOGRAPH]\r\nTOTAL#=1\r\nNAME0=a\r\nDIR0=/a\r\nNAME1=" + std::string(left) +
            "\r\nDIR1=/old\r\n";
        const Saved saved = Save(
            file, [](Settings& s) { EXPECT_TRUE(AppendCurve(s, "new", "")); }, file);
        EXPECT_EQ(Show(ListIn(ProfileFile(saved.bytes), "GODOGRAPH", "TOTAL#")), "a:/a new: ")
            << left;
    }
}

TEST(SettingsMerge, UntouchedListsKeepTheFileBytes) {
    const std::string base = FileWith(kBase, 1, {kA, kB});
    // Both lists differ from the base, so a save that wrote the operator's untouched lists would
    // undo the other program's work and be noticed. The section X stands for content that the
    // settings do not cover.
    const std::string theirs = FileWith({kA, kC}, 1, {kB}) + "[X]\r\ny=1\r\n";
    const Saved saved = Save(
        base, [](Settings& s) { s.zaqDirectory = "/zaq"; }, theirs);
    // The other program's bytes must come through as an exact beginning; everything the save adds
    // follows them.
    EXPECT_EQ(saved.bytes.substr(0, theirs.size()), theirs);
    EXPECT_NE(saved.bytes.find("[ZAQ]\r\nDIR=/zaq\r\n"), std::string::npos);
}

// Covers a key in three situations: deleted by the other program and untouched by the operator,
// deleted there but changed by the operator, and absent from both files.
TEST(SettingsMerge, AKeyAnotherProgramDeletedStaysDeletedUnlessTheOperatorChangedIt) {
    const std::string base =
        "[FKEXT]\r\nMODULE=/fk\r\nWFD=/x\r\n[OUT]\r\nDIR=/out\r\n[ZAQ]\r\nDIR=/zaq\r\n";
    const std::string theirs = "[FKEXT]\r\nWFD=/x\r\n[OUT]\r\nDIR=/out\r\n";
    const ProfileFile saved(Save(
                                base,
                                [](Settings& s) {
                                    s.resultsDirectory = "/out2";
                                    // The other program removed the whole ZAQ section, so keeping
                                    // this change means bringing the section back as well.
                                    s.zaqDirectory = "/zaq2";
                                },
                                theirs)
                                .bytes);
    EXPECT_FALSE(saved.HasKey("FKEXT", "MODULE"));
    EXPECT_EQ(saved.ReadText("OUT", "DIR", "", 256), "/out2");
    EXPECT_EQ(saved.ReadText("ZAQ", "DIR", "", 256), "/zaq2");
    // A key the file never had is added: a save writes the whole record.
    EXPECT_TRUE(saved.HasKey("CSS30DATAOUTPUT", "FORMAT"));
}

// Data source, user and password are merged as one group, because a user from one side with a
// password from the other may be a login that never existed.
TEST(SettingsMerge, TheThreeValuesOfAConnectionComeFromOneSide) {
    const std::string base =
        "[DATABASE]\r\nODBC=zaq\r\nUSER=u\r\nPASSWORD=p\r\nODBC_CSS=css\r\nUSER_CSS=cu\r\n"
        "PASSWORD_CSS=cp\r\n";
    const std::string theirs =
        "[DATABASE]\r\nODBC=other\r\nUSER=u\r\nPASSWORD=op\r\nODBC_CSS=css2\r\nUSER_CSS=cu2\r\n"
        "PASSWORD_CSS=cp2\r\n";
    const Saved saved = Save(
        base, [](Settings& s) { s.user = "me"; }, theirs);
    const ProfileFile file(saved.bytes);
    // The operator changed only the user, yet the loaded zaq and p come along and replace other
    // and op. Merging key by key would have given the user me the password op.
    EXPECT_EQ(file.ReadText("DATABASE", "ODBC", "", 256), "zaq");
    EXPECT_EQ(file.ReadText("DATABASE", "USER", "", 256), "me");
    EXPECT_EQ(file.ReadText("DATABASE", "PASSWORD", "", 256), "p");
    // The CSS connection the operator left alone is the other program's, all three.
    EXPECT_EQ(file.ReadText("DATABASE", "ODBC_CSS", "", 256), "css2");
    EXPECT_EQ(file.ReadText("DATABASE", "USER_CSS", "", 256), "cu2");
    EXPECT_EQ(file.ReadText("DATABASE", "PASSWORD_CSS", "", 256), "cp2");
    // Only the ZAQ connection was changed on both sides. The CSS one changed on one side alone and
    // is not reported.
    EXPECT_EQ(saved.overlaps, std::vector<std::string>{"подключение к базе данных ZAQ"});
}

// The count of 300 with a single entry present makes the record hold many empty entries. Saving
// only changes must neither write those out nor correct the count.
TEST(SettingsMerge, SavingOnlyChangesWritesTheChangedKeyAlone) {
    std::string base = "[ZAQ]\nDIR=/old\n[GODOGRAPH]\nTOTAL#=300\nNAME0=a\nDIR0=/a\n";
    // The base also serves as the other program's file, so every difference in the result comes
    // from this save.
    const Saved saved = Save(
        base, [](Settings& s) { s.zaqDirectory = "/new"; }, base, MergeScope::ChangesOnly);
    // Line ends aside: a new line's end is the profile file's business.
    auto lines = [](std::string bytes) {
        std::erase(bytes, '\r');
        return bytes;
    };
    EXPECT_EQ(lines(saved.bytes), "[ZAQ]\nDIR=/new\n[GODOGRAPH]\nTOTAL#=300\nNAME0=a\nDIR0=/a\n");
    // A change inside the list is held to the same rule: NAME0 alone is rewritten, while the count
    // and the missing keys stay as they were.
    const Saved edited = Save(
        base, [](Settings& s) { s.curves[0].name = "b"; }, base, MergeScope::ChangesOnly);
    EXPECT_EQ(lines(edited.bytes), "[ZAQ]\nDIR=/old\n[GODOGRAPH]\nTOTAL#=300\nNAME0=b\nDIR0=/a\n");
}

// MatchOrigins ties the entries of one record to those of another by position. L gets origin 0
// although it shares no text with A, B gets 1, and C stands beyond the two entries of the base and
// gets none.
TEST(SettingsMerge, AWindowReadFromAnotherFileEditsTheEntriesAtItsPositions) {
    auto base = Read(FileWith({kA, kB}, 0, {}));
    auto mine = Read(FileWith({{"L", "/l"}, kB, kC}, 0, {}));
    MatchOrigins(*mine, *base);
    EXPECT_EQ(mine->curveOrigins[0], 0);
    EXPECT_EQ(mine->curveOrigins[1], 1);
    EXPECT_EQ(mine->curveOrigins[2], kNoOrigin);
}

}  // namespace
}  // namespace zaq
