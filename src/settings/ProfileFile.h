#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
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

    // Lines form a linked list so that inserting and removing never moves the rest of the
    // file. Line 0 is the head of the list and holds nothing.
    struct Line {
        std::size_t offset = 0;
        std::uint32_t length = 0;
        std::uint32_t store = 0;  // 0: the loaded bytes; n: m_added[n - 1]
        std::uint32_t prev = 0;
        std::uint32_t next = 0;
        Eol eol = Eol::None;
        bool header = false;
    };

    struct Section {
        std::size_t header = 0;
        // Keys are indexed on first use: a large file is mostly sections nobody asks for.
        bool indexed = false;
        std::size_t lastKey = 0;  // the header while the section has no key line
        std::unordered_map<std::string, std::vector<std::size_t>> keys;
    };

    void Parse();
    std::string_view TextOf(const Line& line) const;
    std::string_view TextOf(std::size_t id) const { return TextOf(m_lines[id]); }
    Section* FindSection(std::string_view name) const;
    void Index(Section& section) const;
    std::optional<std::size_t> FindKey(std::string_view section, std::string_view key) const;
    std::size_t AddLine(std::string text, std::size_t after, bool header);
    void EndWithLineBreak(std::size_t id);
    void Unlink(std::size_t id);

    std::string m_loaded;
    std::vector<std::string> m_added;
    std::vector<Line> m_lines;
    std::uint32_t m_tail = 0;
    mutable std::vector<Section> m_sections;
    // Only the first of sections with the same name is ever searched.
    std::unordered_map<std::string, std::size_t> m_sectionByName;
};

}  // namespace zaq
