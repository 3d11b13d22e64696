#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Result.h"

namespace zaq {

// A raw value as the profile functions read it: blanks and tabs off both ends, then one pair
// of matching quotes around it.
std::string_view ProfileValue(std::string_view raw);

// A settings file of the Windows profile kind, held in memory as cp1251 bytes. It reads and
// writes the way ZAQ's profile calls do, so both programs can share one file: names match
// without regard to case, values are raw, and a write touches only its own line. Every other
// byte stays as it was.
class ProfileFile {
public:
    ProfileFile();
    explicit ProfileFile(std::string bytes);

    ProfileFile(const ProfileFile&) = default;
    ProfileFile(ProfileFile&&) noexcept = default;
    ProfileFile& operator=(const ProfileFile&) = default;
    ProfileFile& operator=(ProfileFile&&) noexcept = default;

    // nullopt when no file exists at path; an Error when one exists but cannot be read, is
    // larger than kMaxSettingsFileSize or does not fit in memory.
    static Result<std::optional<ProfileFile>> Load(const std::string& path);
    // Only the named sections of the file at path (the first of each name), for reading:
    // a large file is mostly sections of other programs, and keeping their bytes costs more
    // than reading them. Saving what this gives would drop them, so Save refuses it.
    static Result<std::optional<ProfileFile>> LoadSections(
        const std::string& path, std::span<const std::string_view> sections);
    // Replaces the file at path in one step; the old file stays whole if that fails.
    Status Save(const std::string& path) const;

    // The value cut to bufferSize - 1 bytes; fallback, without its trailing blanks, when the
    // section or key is missing.
    std::string ReadText(std::string_view section, std::string_view key, std::string_view fallback,
                         std::size_t bufferSize) const;
    // Sign and decimal digits at the start of the value, wrapping at 32 bits; 0 when there
    // are no digits; fallback only when the key is missing.
    std::uint32_t ReadInteger(std::string_view section, std::string_view key,
                              std::uint32_t fallback) const;
    bool HasKey(std::string_view section, std::string_view key) const;

    // The value is written verbatim: no quotes, no escapes.
    void WriteText(std::string_view section, std::string_view key, std::string_view value);
    // A missing key or section changes nothing.
    void DeleteKey(std::string_view section, std::string_view key);

    // Made in one allocation of the file's size.
    std::string bytes() const;

private:
    // First lines of each name in a stretch of the loaded bytes; defined in the source.
    struct NameTable;

    // A stretch of a touched section: loaded bytes (one line or a run of untouched lines),
    // or a line written since. A section's pieces form a linked list; 0 ends it.
    struct Piece {
        std::size_t offset = 0;  // the loaded bytes it stands for; a rewritten line keeps them
        std::size_t length = 0;
        std::uint32_t added = 0;  // 0: the loaded bytes; n: m_added[n - 1]
        std::uint32_t prev = 0;
        std::uint32_t next = 0;
        bool breakAfter = false;  // the file's last line, given a line break
    };

    static constexpr std::size_t kNoLine = static_cast<std::size_t>(-1);

    // Where a key's line is: a piece of its own, or a loaded line not split out yet.
    struct KeyState {
        std::uint32_t piece = 0;
        std::size_t line = kNoLine;
        bool duplicates = false;  // later lines of the same name may follow
        bool found() const { return piece != 0 || line != kNoLine; }
    };

    // A section that has been asked for or written. Sections nobody asks for stay loaded
    // bytes and cost nothing.
    struct Section {
        bool loaded = false;
        std::size_t begin = 0;  // loaded: from the header line to the next header
        std::size_t end = 0;
        std::uint32_t first = 0;
        std::uint32_t last = 0;
        std::uint32_t lastKey = 0;  // 0 until found; the header while there is no key line
        // Loaded pieces by their first byte, for splitting a line out of a run.
        std::map<std::size_t, std::uint32_t> loadedPieces;
        // Keys written or deleted, and those found by searching the bytes, by folded name;
        // the other loaded keys are found through the table.
        std::unordered_map<std::string, KeyState> keys;
        std::shared_ptr<const NameTable> table;
    };

    ProfileFile(std::shared_ptr<const void> storage, std::string_view bytes);
    std::size_t FindHeader(std::string_view folded) const;
    std::size_t TouchSection(std::size_t headerStart) const;
    // An index into m_sections, or kNoSection.
    std::size_t FindSection(std::string_view name) const;
    std::size_t NextKeyLine(const Section& section, std::string_view folded,
                            std::size_t from) const;
    std::size_t FindLoadedKey(Section& section, std::string_view folded, bool* duplicates,
                              bool* searched) const;
    KeyState FindKeyIn(Section& section, const std::string& folded) const;
    KeyState FindKey(std::string_view section, std::string_view key) const;
    // The key's entry, with a piece of its own, for changing it.
    KeyState& Keep(Section& section, const std::string& folded, KeyState key);
    std::uint32_t NewPiece(Piece piece) const;
    void Link(Section& section, std::uint32_t id, std::uint32_t after) const;
    void Unlink(Section& section, std::uint32_t id);
    std::uint32_t SplitOut(Section& section, std::size_t begin, std::size_t end) const;
    std::string_view TextOf(const Piece& piece) const;
    std::string_view LineOf(std::uint32_t id) const;
    std::string_view LineOf(const KeyState& key) const;
    std::uint32_t KeyBefore(Section& section, std::uint32_t id) const;
    std::uint32_t LastKey(Section& section) const;
    void EndWithLineBreak(std::uint32_t id);
    std::uint32_t AddLine(std::string text);
    // The line end that lines added to this file get.
    std::string_view LineEnd() const;
    // Before a change to a loaded section: its header is made one that every reader takes.
    void MendHeader(Section& section);
    // Every piece of the file's bytes in order: untouched sections as loaded, touched ones
    // piece by piece.
    template <typename Sink>
    void ForEachPiece(Sink&& sink) const;

    bool m_partial = false;
    // The file's byte-order mark is left out of its bytes.
    bool m_markDropped = false;
    mutable std::string_view m_lineEnd;
    // The loaded bytes never change; copies share them and the tables made from them.
    std::shared_ptr<const void> m_storage;
    std::string_view m_loaded;
    std::vector<std::string> m_added;
    mutable std::vector<Piece> m_pieces = std::vector<Piece>(1);
    mutable std::vector<Section> m_sections;
    // Touched loaded sections by their first byte, then the sections written after loading.
    mutable std::map<std::size_t, std::size_t> m_touched;
    std::vector<std::size_t> m_appended;
    // Folded name to m_sections, or kNoSection for a name known to be missing. Only the first
    // of sections with the same name is ever searched.
    mutable std::unordered_map<std::string, std::size_t> m_sectionByName;
    mutable std::shared_ptr<const NameTable> m_headers;
};

}  // namespace zaq
