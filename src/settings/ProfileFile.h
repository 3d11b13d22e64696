#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Result.h"

namespace zaq {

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

    // nullopt when no file exists at path; an Error when one exists but cannot be read.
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

    std::string bytes() const;

private:
    enum class Eol : std::uint8_t { None, Lf, Cr, CrLf };

    // A line of a section that has been split. The lines of one section form a linked list,
    // so that inserting and removing never moves the rest; 0 ends the list.
    struct Line {
        std::size_t offset = 0;
        std::uint32_t length = 0;
        std::uint32_t store = 0;  // 0: the loaded bytes; n: m_added[n - 1]
        std::uint32_t prev = 0;
        std::uint32_t next = 0;
        Eol eol = Eol::None;
    };

    struct Key {
        std::uint32_t line = 0;
        // Later lines of the same name, uncovered one by one as the first is deleted.
        std::uint32_t duplicates = 0;
    };

    // A header line of the loaded bytes; its section runs to the next header. The first
    // entry stands for the text before any header. A large file is mostly sections nobody
    // asks for: they stay runs of loaded bytes, split into lines only when first reached.
    struct Header {
        std::size_t begin = 0;
        std::size_t nameOffset = 0;
        std::uint32_t nameLength = 0;
        std::uint32_t split = 0;  // 0: not split; n: m_sections[n - 1]
    };

    struct Section {
        std::uint32_t first = 0;
        std::uint32_t last = 0;
        std::uint32_t lastKey = 0;  // the header while the section has no key line
        std::unordered_map<std::string, Key> keys;
    };

    ProfileFile(std::shared_ptr<const void> storage, std::string_view bytes);
    void FindHeaders();
    std::string_view TextOf(const Line& line) const;
    std::string_view TextOf(std::uint32_t id) const { return TextOf(m_lines[id]); }
    Section* FindSection(std::string_view name) const;
    Section& Split(std::size_t header) const;
    const Key* FindKey(std::string_view section, std::string_view key) const;
    std::uint32_t AddLine(Section& section, std::string text, std::uint32_t after);
    void EndWithLineBreak(std::uint32_t id);
    void Unlink(Section& section, std::uint32_t id);
    // Every piece of the file's bytes in order: untouched sections as loaded, split ones
    // line by line with their line breaks.
    void ForEachPiece(const std::function<void(std::string_view)>& piece) const;
    std::size_t Size() const;
    void CopyTo(char* out) const;

    bool m_partial = false;
    // The loaded bytes never change; copies share them.
    std::shared_ptr<const void> m_storage;
    std::string_view m_loaded;
    std::vector<std::string> m_added;
    mutable std::vector<Header> m_headers;
    mutable std::vector<Line> m_lines;
    // Split sections of the loaded bytes, then the sections written after loading.
    mutable std::vector<Section> m_sections;
    std::vector<std::size_t> m_appended;
    // Folded name to m_sections, or kNoSection for a name known to be missing. Only the first
    // of sections with the same name is ever searched.
    mutable std::unordered_map<std::string, std::size_t> m_sectionByName;
};

}  // namespace zaq
