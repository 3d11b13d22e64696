#pragma once

#include <string>
#include <vector>

#include "platform/Result.h"
#include "settings/Settings.h"

namespace zaq {

class ProfileFile;

// What a save starts from: the Windows-directory file as loading or the last save read it.
struct MergeBase {
    // The record as it was then (SettingsAsLoaded).
    const Settings& values;
    // The keys the file held then (SettingsFileAsLoaded); nullptr when no file was read. Then
    // no key counts as deleted by another program, and the lists as the file holds them now
    // count as the ones loaded.
    const ProfileFile* file = nullptr;
};

enum class MergeScope {
    // The window's save: the whole record, also the keys the file lacks.
    WholeRecord,
    // zaqctl set: only the keys and list entries the operator changed.
    ChangesOnly,
};

// The three-way merge of a save. base is the file as loaded, mine the record, theirs the file
// as it is now, which becomes the file to save; only the keys whose value changes are touched.
//
// A key: the operator's value where the operator changed it since base, else the file's now;
// a key that base held and the file now lacks was deleted by another program and stays so; a
// key that neither held is added (WholeRecord). The three values of one connection go
// together, from one side.
//
// The curves and the mappings are lists of entries, never of positions. An entry of base is
// found in theirs by its name and directory (then by one of them, not empty: an edit), in
// order; the record's origins say which entry of base each of its entries is. The operator's
// additions, deletions and edits apply to the entries they were made on; the other entries
// stay as the file has them now, in its order; the operator's additions follow them, but for
// one the other program added too, which is saved once. The current curve
// stays the same curve, or 65535 when that curve is gone. Keys of positions the list no
// longer reaches are deleted.
//
// Returns the names of the settings that both sides changed, where the operator's version
// was saved; empty when nothing overlapped. A list that would hold more than 256 entries is
// an Error naming it, and theirs is left as it was.
Result<std::vector<std::string>> MergeSettings(const MergeBase& base, const Settings& mine,
                                               ProfileFile& theirs, MergeScope scope);

// Gives each entry of mine's lists the position of the entry of base that it is (equal, else
// with the same name or directory, not empty, in order, else at the same position), kNoOrigin
// when there is none: for a record read from another file than base.
void MatchOrigins(Settings& mine, const Settings& base);

}  // namespace zaq
