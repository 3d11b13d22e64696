#include "settings/SettingsMerge.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "settings/ProfileFile.h"
#include "settings/SettingsKeys.h"

namespace zaq {
namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);
constexpr std::uint16_t kNoCurrent = 65535;
// Room to read a list key in: more than any field holds, which then cuts it as loading does.
constexpr std::size_t kReadRoom = 1024;

std::string_view NameOf(const TravelTimeCurve& curve) {
    return curve.name.view();
}
std::string_view DirOf(const TravelTimeCurve& curve) {
    return curve.directory.view();
}
std::string_view NameOf(const DirectoryMapping& mapping) {
    return mapping.databaseDirectory.view();
}
std::string_view DirOf(const DirectoryMapping& mapping) {
    return mapping.localDirectory.view();
}

// The entry as the record would hold these texts: each cut to its field.
void Fill(TravelTimeCurve& curve, std::string_view name, std::string_view dir) {
    curve.name = name;
    curve.directory = dir;
}
void Fill(DirectoryMapping& mapping, std::string_view name, std::string_view dir) {
    mapping.databaseDirectory = name;
    mapping.localDirectory = dir;
}

template <typename Entry>
bool Same(const Entry& a, const Entry& b) {
    return NameOf(a) == NameOf(b) && DirOf(a) == DirOf(b);
}

template <typename Entry>
bool OneFieldSame(const Entry& a, const Entry& b) {
    // An empty field says nothing of which entry it is: unnamed curves are many.
    return (NameOf(a) == NameOf(b) && !NameOf(a).empty()) ||
           (DirOf(a) == DirOf(b) && !DirOf(a).empty());
}

bool IsMarker(std::string_view field) {
    return field == kDeletionMarker;
}

// Where a list lives in the record, and what the confirmation calls it.
template <typename Entry>
struct ListOf {
    std::array<Entry, kListCapacity> Settings::*entries;
    ListOrigins Settings::*origins;
    std::uint16_t Settings::*count;
    // nullptr: the list has no current entry.
    std::uint16_t Settings::*current;
    const char* title;
};

const ListOf<TravelTimeCurve> kCurves{&Settings::curves, &Settings::curveOrigins,
                                      &Settings::curveCount, &Settings::currentCurve,
                                      "список годографов"};
const ListOf<DirectoryMapping> kMappings{&Settings::mappings, &Settings::mappingOrigins,
                                         &Settings::mappingCount, nullptr,
                                         "список отображений каталогов"};

template <typename Entry>
std::span<const Entry> EntriesOf(const Settings& settings, const ListOf<Entry>& list) {
    return std::span<const Entry>((settings.*list.entries).data(),
                                  ListLength(settings.*list.count));
}

// For each entry of from, the entry of to that it is: first the equal ones, the k-th equal
// entry of from to the k-th of to; then, of those left, one with the same name or the same
// directory, as an edit of one field; with byPosition, then one at the same position.
template <typename Entry>
std::vector<std::size_t> MatchEntries(std::span<const Entry> from, std::span<const Entry> to,
                                      bool byPosition = false) {
    std::vector<std::size_t> match(from.size(), kNone);
    std::vector<bool> taken(to.size(), false);
    auto pass = [&](bool (*alike)(const Entry&, const Entry&)) {
        for (std::size_t j = 0; j < from.size(); ++j) {
            for (std::size_t k = 0; match[j] == kNone && k < to.size(); ++k) {
                if (!taken[k] && alike(from[j], to[k])) {
                    match[j] = k;
                    taken[k] = true;
                }
            }
        }
    };
    pass(&Same<Entry>);
    pass(&OneFieldSame<Entry>);
    for (std::size_t j = 0; byPosition && j < std::min(from.size(), to.size()); ++j) {
        if (match[j] == kNone && !taken[j]) {
            match[j] = j;
            taken[j] = true;
        }
    }
    return match;
}

template <typename Entry>
struct MergedList {
    std::vector<const Entry*> entries;
    std::uint16_t current = kNoCurrent;
    bool overlap = false;
};

template <typename Entry>
MergedList<Entry> MergeList(const ListOf<Entry>& list, const Settings& base, const Settings& mine,
                            const Settings& theirs) {
    const std::span<const Entry> b = EntriesOf(base, list);
    const std::span<const Entry> m = EntriesOf(mine, list);
    const std::span<const Entry> t = EntriesOf(theirs, list);
    const ListOrigins& origins = mine.*list.origins;

    const std::vector<std::size_t> theirsOf = MatchEntries(b, t);
    std::vector<std::size_t> baseOfTheirs(t.size(), kNone);
    for (std::size_t j = 0; j < b.size(); ++j) {
        if (theirsOf[j] != kNone) {
            baseOfTheirs[theirsOf[j]] = j;
        }
    }
    // The operator's entry of each base entry; kNone where the operator deleted it.
    std::vector<std::size_t> mineOf(b.size(), kNone);
    std::vector<bool> fromBase(m.size(), false);
    for (std::size_t i = 0; i < m.size(); ++i) {
        const std::size_t o = origins[i];
        if (o < b.size() && mineOf[o] == kNone) {
            mineOf[o] = i;
            fromBase[i] = true;
        }
    }

    MergedList<Entry> out;
    std::vector<std::size_t> outOfTheirs(t.size(), kNone);
    std::vector<std::size_t> outOfMine(m.size(), kNone);
    // Past 256 entries the save is refused (Merge::Run), so every entry is kept here.
    auto put = [&](const Entry& entry) {
        out.entries.push_back(&entry);
        return out.entries.size() - 1;
    };

    // The file's entries, in its order.
    for (std::size_t k = 0; k < t.size(); ++k) {
        const std::size_t j = baseOfTheirs[k];
        if (j == kNone) {
            outOfTheirs[k] = put(t[k]);  // added by the other program
            continue;
        }
        const bool theirsChanged = !Same(t[k], b[j]);
        const std::size_t i = mineOf[j];
        if (i == kNone) {
            out.overlap |= theirsChanged;  // the operator deleted it
            continue;
        }
        if (Same(m[i], b[j])) {
            outOfTheirs[k] = outOfMine[i] = put(t[k]);
            continue;
        }
        out.overlap |= theirsChanged && !Same(t[k], m[i]);
        outOfTheirs[k] = outOfMine[i] = put(m[i]);
    }
    // Then the operator's additions, and the operator's edits of entries the other program
    // deleted. An addition equal to one the other program made meanwhile is that entry,
    // saved once.
    std::vector<bool> addedByBoth(t.size(), false);
    for (std::size_t i = 0; i < m.size(); ++i) {
        if (!fromBase[i]) {
            std::size_t k = 0;
            while (k < t.size() &&
                   (baseOfTheirs[k] != kNone || addedByBoth[k] || !Same(t[k], m[i]))) {
                ++k;
            }
            if (k < t.size()) {
                addedByBoth[k] = true;
                outOfMine[i] = outOfTheirs[k];
            } else {
                outOfMine[i] = put(m[i]);
            }
        } else if (theirsOf[origins[i]] == kNone && !Same(m[i], b[origins[i]])) {
            out.overlap = true;
            outOfMine[i] = put(m[i]);
        }
    }

    if (list.current) {
        // What a side's number selects: the base entry it is, kAdded for an entry of that
        // side's own; a number beyond its list names no entry and stands for itself, so that
        // zaqctl set of N# on a short list still changes it.
        constexpr std::size_t kAdded = kNone - 1;
        auto selected = [](std::uint16_t current, std::size_t count, auto baseEntry) {
            return current < count ? baseEntry(current) : kListCapacity + current;
        };
        // Where the selected entry went, 65535 when it is gone. A number that named no entry
        // stays while it still names none: it must not come to select an entry nobody chose.
        auto placed = [&](std::uint16_t current, std::size_t count,
                          const std::vector<std::size_t>& outOf) {
            if (current < count) {
                return outOf[current] == kNone ? kNoCurrent
                                               : static_cast<std::uint16_t>(outOf[current]);
            }
            return current >= out.entries.size() ? current : kNoCurrent;
        };
        const std::uint16_t mineCurrent = mine.*list.current;
        const std::uint16_t theirsCurrent = theirs.*list.current;
        const std::size_t baseSelected =
            selected(base.*list.current, b.size(), [](std::size_t j) { return j; });
        const std::size_t mineSelected = selected(mineCurrent, m.size(), [&](std::size_t i) {
            return fromBase[i] ? std::size_t{origins[i]} : kAdded;
        });
        const std::size_t theirsSelected = selected(theirsCurrent, t.size(), [&](std::size_t k) {
            return baseOfTheirs[k] == kNone ? kAdded : baseOfTheirs[k];
        });
        const std::uint16_t theirsChoice = placed(theirsCurrent, t.size(), outOfTheirs);
        if (mineSelected == baseSelected) {
            out.current = theirsChoice;
        } else {
            out.current = placed(mineCurrent, m.size(), outOfMine);
            out.overlap |= theirsSelected != baseSelected && out.current != theirsChoice;
        }
    }
    return out;
}

// Whether a key's value must be written: it differs from the file's now, or the key was
// never in the file and the whole record is saved.
bool Needed(std::string_view value, std::string_view theirsValue, bool theirsHas, bool baseHas,
            MergeScope scope) {
    if (theirsHas || baseHas || scope == MergeScope::ChangesOnly) {
        return value != theirsValue;
    }
    return true;
}

// The keys saved as one: the three values of a connection, else the key alone.
std::span<const SettingsKey* const> GroupOf(std::span<const SettingsKey* const> order,
                                            std::size_t at) {
    static constexpr std::array<std::array<std::string_view, 3>, 2> kConnections{
        {{"ODBC", "USER", "PASSWORD"}, {"ODBC_CSS", "USER_CSS", "PASSWORD_CSS"}}};
    for (const auto& connection : kConnections) {
        bool whole = at + connection.size() <= order.size();
        for (std::size_t g = 0; whole && g < connection.size(); ++g) {
            whole = order[at + g]->section == "DATABASE" && order[at + g]->key == connection[g];
        }
        if (whole) {
            return order.subspan(at, connection.size());
        }
    }
    return order.subspan(at, 1);
}

std::string GroupTitle(std::span<const SettingsKey* const> group) {
    if (group.size() == 3) {
        return group[0]->key == "ODBC" ? "подключение к базе данных ZAQ"
                                       : "подключение к базе данных CSS";
    }
    return "[" + std::string(group[0]->section) + "] " + std::string(group[0]->key);
}

class Merge {
public:
    Merge(const MergeBase& base, const Settings& mine, ProfileFile& theirs, MergeScope scope)
        : m_baseFile(base.file),
          m_base(std::make_unique<Settings>(base.values)),
          m_mine(mine),
          m_theirs(std::make_unique<Settings>()),
          m_file(theirs),
          m_scope(scope) {
        ReadSettingsFile(theirs, *m_theirs);
        if (!m_baseFile) {
            m_base->curves = m_theirs->curves;
            m_base->curveCount = m_theirs->curveCount;
            m_base->mappings = m_theirs->mappings;
            m_base->mappingCount = m_theirs->mappingCount;
        }
    }

    Result<std::vector<std::string>> Run() {
        const MergedList<TravelTimeCurve> curves = MergeList(kCurves, *m_base, m_mine, *m_theirs);
        const MergedList<DirectoryMapping> mappings =
            MergeList(kMappings, *m_base, m_mine, *m_theirs);
        // Checked before a key is touched: dropping the entries that do not fit would lose
        // them without a word.
        for (const auto& [title, size] : {std::pair{kCurves.title, curves.entries.size()},
                                          std::pair{kMappings.title, mappings.entries.size()}}) {
            if (size > kListCapacity) {
                return Error{
                    std::string(title) + ": вместе с записями другой программы в нём было бы " +
                    std::to_string(size) + " записей, а помещается " +
                    std::to_string(kListCapacity) + ". Удалите лишние записи и сохраните снова."};
            }
        }
        const std::span<const SettingsKey* const> order = SettingsKeysInSaveOrder();
        for (std::size_t at = 0; at < order.size();) {
            const SettingsKey& key = *order[at];
            if (IsField(key, &Settings::curveCount)) {
                PutNumber(key, curves.entries.size());
            } else if (IsField(key, &Settings::currentCurve)) {
                PutNumber(key, curves.current);
            } else if (IsField(key, &Settings::mappingCount)) {
                PutNumber(key, mappings.entries.size());
            } else {
                // zaqctl set writes the keys it names, and no other of their connection.
                const std::span<const SettingsKey* const> group =
                    m_scope == MergeScope::ChangesOnly ? order.subspan(at, 1) : GroupOf(order, at);
                PutGroup(group);
                at += group.size() - 1;
            }
            switch (ListAfter(key)) {
                case SettingsList::None:
                    break;
                case SettingsList::Curves:
                    PutList(kCurves, key.section, curves);
                    break;
                case SettingsList::Mappings:
                    PutList(kMappings, key.section, mappings);
                    break;
            }
            ++at;
        }
        if (curves.overlap) {
            m_overlaps.emplace_back(kCurves.title);
        }
        if (mappings.overlap) {
            m_overlaps.emplace_back(kMappings.title);
        }
        return std::move(m_overlaps);
    }

private:
    static bool IsField(const SettingsKey& key, std::uint16_t Settings::*field) {
        auto* held = std::get_if<std::uint16_t Settings::*>(&key.field);
        return held && *held == field;
    }

    bool BaseHas(const SettingsKey& key) const {
        return m_baseFile && m_baseFile->HasKey(key.section, key.key);
    }

    void PutNumber(const SettingsKey& key, std::size_t number) {
        const std::string value = std::to_string(number);
        if (Needed(value, FormatValue(*m_theirs, key), m_file.HasKey(key.section, key.key),
                   BaseHas(key), m_scope)) {
            m_file.WriteText(key.section, key.key, value);
        }
    }

    // The operator's values where the operator changed any of the group, else the file's.
    void PutGroup(std::span<const SettingsKey* const> group) {
        bool mineChanged = false;
        bool theirsChanged = false;
        bool differ = false;
        std::array<bool, 3> theirsHas{};
        for (std::size_t g = 0; g < group.size(); ++g) {
            const SettingsKey& key = *group[g];
            const std::string was = FormatValue(*m_base, key);
            const std::string theirs = FormatValue(*m_theirs, key);
            theirsHas[g] = m_file.HasKey(key.section, key.key);
            mineChanged |= FormatValue(m_mine, key) != was;
            theirsChanged |= theirs != was || (!theirsHas[g] && BaseHas(key));
            differ |= FormatValue(m_mine, key) != theirs;
        }
        if (mineChanged && theirsChanged && differ) {
            m_overlaps.push_back(GroupTitle(group));
        }
        for (std::size_t g = 0; g < group.size(); ++g) {
            const SettingsKey& key = *group[g];
            const bool baseHas = BaseHas(key);
            const std::string value = mineChanged || (!theirsHas[g] && !baseHas)
                                          ? FormatValue(m_mine, key)
                                          : FormatValue(*m_theirs, key);
            if (Needed(value, FormatValue(*m_theirs, key), theirsHas[g], baseHas, m_scope)) {
                m_file.WriteText(key.section, key.key, value);
            }
        }
    }

    // Positions 1 to the merged count, the file's positions behind it, and the record's
    // marked positions behind it, so that no key of a listed entry is left beyond the count.
    template <typename Entry>
    void PutList(const ListOf<Entry>& list, std::string_view section,
                 const MergedList<Entry>& merged) {
        const std::span<const Entry> t = EntriesOf(*m_theirs, list);
        const std::size_t count = merged.entries.size();
        // An entry the file lacks keys of is written whole, unless only changes are saved.
        auto put = [&](const std::string& key, std::string_view value, std::string_view theirs) {
            const bool theirsHas = m_file.HasKey(section, key);
            if ((theirsHas || m_scope == MergeScope::ChangesOnly) && value == theirs) {
                return;
            }
            if (IsMarker(value)) {
                m_file.DeleteKey(section, key);
            } else {
                m_file.WriteText(section, key, value);
            }
        };
        auto left = std::make_unique<Entry>();
        for (std::size_t i = 0; i < count; ++i) {
            const Entry& entry = *merged.entries[i];
            const std::string index = std::to_string(i);
            const std::string name = "NAME" + index;
            const std::string dir = "DIR" + index;
            // Past the file's count the keys hold whatever another writer left there (a
            // marker, an old entry), never an empty entry: they are compared as read.
            if (i >= t.size()) {
                Fill(*left, m_file.ReadText(section, name, "", kReadRoom),
                     m_file.ReadText(section, dir, "", kReadRoom));
            }
            const Entry& there = i < t.size() ? t[i] : *left;
            put(name, NameOf(entry), NameOf(there));
            put(dir, DirOf(entry), DirOf(there));
        }
        auto remove = [&](std::size_t i) {
            const std::string index = std::to_string(i);
            m_file.DeleteKey(section, "NAME" + index);
            m_file.DeleteKey(section, "DIR" + index);
        };
        for (std::size_t i = count; i < t.size(); ++i) {
            remove(i);
        }
        const auto& entries = m_mine.*list.entries;
        for (std::size_t i = ListLength(m_mine.*list.count);
             i < kListCapacity && IsMarker(NameOf(entries[i])) && IsMarker(DirOf(entries[i]));
             ++i) {
            if (i >= count) {
                remove(i);
            }
        }
    }

    const ProfileFile* m_baseFile;
    std::unique_ptr<Settings> m_base;
    const Settings& m_mine;
    std::unique_ptr<Settings> m_theirs;
    ProfileFile& m_file;
    MergeScope m_scope;
    std::vector<std::string> m_overlaps;
};

template <typename Entry>
void MatchList(const ListOf<Entry>& list, Settings& mine, const Settings& base) {
    // What the window shows at a position the file holds another entry at is an edit of it.
    const std::vector<std::size_t> match =
        MatchEntries(EntriesOf(base, list), EntriesOf(mine, list), true);
    ListOrigins& origins = mine.*list.origins;
    origins.fill(kNoOrigin);
    for (std::size_t j = 0; j < match.size(); ++j) {
        if (match[j] != kNone) {
            origins[match[j]] = static_cast<std::uint16_t>(j);
        }
    }
}

}  // namespace

Result<std::vector<std::string>> MergeSettings(const MergeBase& base, const Settings& mine,
                                               ProfileFile& theirs, MergeScope scope) {
    return Merge(base, mine, theirs, scope).Run();
}

void MergeSettingsFile(const Settings& settings, const Settings& loaded, ProfileFile& file) {
    // A list past its room leaves the file as it was.
    (void)MergeSettings(MergeBase{loaded, nullptr}, settings, file, MergeScope::WholeRecord);
}

void MatchOrigins(Settings& mine, const Settings& base) {
    MatchList(kCurves, mine, base);
    MatchList(kMappings, mine, base);
}

}  // namespace zaq
