#include "settings/ProfileFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "platform/FileNames.h"

namespace zaq {
namespace {

// ZAQ runs with a Russian ANSI code page, where the profile calls fold Cyrillic letters too.
constexpr std::array<unsigned char, 256> MakeFoldTable() {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c) {
        table[c] = static_cast<unsigned char>(c);
    }
    for (int c = 'A'; c <= 'Z'; ++c) {
        table[c] = static_cast<unsigned char>(c + 32);
    }
    for (int c = 0xC0; c <= 0xDF; ++c) {
        table[c] = static_cast<unsigned char>(c + 32);
    }
    // Upper and lower case of the other cp1251 letters: Ђ Ѓ Љ Њ Ќ Ћ Џ Ў Ј Ґ Ё Є Ї І Ѕ.
    constexpr unsigned char pairs[][2] = {
        {0x80, 0x90}, {0x81, 0x83}, {0x8A, 0x9A}, {0x8C, 0x9C}, {0x8D, 0x9D},
        {0x8E, 0x9E}, {0x8F, 0x9F}, {0xA1, 0xA2}, {0xA3, 0xBC}, {0xA5, 0xB4},
        {0xA8, 0xB8}, {0xAA, 0xBA}, {0xAF, 0xBF}, {0xB2, 0xB3}, {0xBD, 0xBE},
    };
    for (const auto& pair : pairs) {
        table[pair[0]] = pair[1];
    }
    return table;
}

constexpr std::array<unsigned char, 256> kFold = MakeFoldTable();

std::string Fold(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) {
        c = static_cast<char>(kFold[static_cast<unsigned char>(c)]);
    }
    return folded;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::string_view TrimLeft(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    return text;
}

// "[name]" after blanks; a header without "]" ends at the line's end.
bool ParseHeader(std::string_view line, std::string_view* name) {
    line = TrimLeft(line);
    if (line.empty() || line.front() != '[') {
        return false;
    }
    line.remove_prefix(1);
    if (auto close = line.find(']'); close != std::string_view::npos) {
        line = line.substr(0, close);
    }
    *name = Trim(line);
    return true;
}

// "name=value"; a comment, a header or a line without "=" is no key.
bool ParseKey(std::string_view line, std::string_view* name, std::string_view* value) {
    std::string_view rest = TrimLeft(line);
    if (rest.empty() || rest.front() == ';' || rest.front() == '[') {
        return false;
    }
    auto equals = rest.find('=');
    if (equals == std::string_view::npos) {
        return false;
    }
    *name = Trim(rest.substr(0, equals));
    *value = Trim(rest.substr(equals + 1));
    return true;
}

std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value.remove_prefix(1);
        value.remove_suffix(1);
    }
    return value;
}

std::string CutTo(std::string_view text, std::size_t bufferSize) {
    if (bufferSize == 0) {
        return {};
    }
    return std::string(text.substr(0, bufferSize - 1));
}

// One read of the size the file has, rather than growing a buffer chunk by chunk.
Result<std::string> ReadFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return Error{path + ": " + std::strerror(errno)};
    }
    std::string bytes;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_size > 0) {
        bytes.resize(static_cast<std::size_t>(info.st_size));
    }
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            bytes.resize(bytes.size() + 65536);  // the file grew, or its size was unknown
        }
        ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return Error{path + ": " + std::strerror(error)};
        }
        if (n == 0) {
            break;
        }
        filled += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(filled);
    return bytes;
}

}  // namespace

ProfileFile::ProfileFile() {
    Parse();
}

ProfileFile::ProfileFile(std::string bytes) : m_loaded(std::move(bytes)) {
    Parse();
}

Result<std::optional<ProfileFile>> ProfileFile::Load(const std::string& path) {
    if (!FileExists(path)) {
        return std::optional<ProfileFile>();
    }
    Result<std::string> bytes = ReadFile(path);
    if (!bytes) {
        return bytes.error();
    }
    return std::optional<ProfileFile>(ProfileFile(std::move(bytes).value()));
}

Status ProfileFile::Save(const std::string& path) const {
    return ReplaceFileAtomically(path, bytes());
}

void ProfileFile::Parse() {
    const char* data = m_loaded.data();
    const std::size_t size = m_loaded.size();
    m_lines.clear();
    m_lines.reserve(static_cast<std::size_t>(std::count(data, data + size, '\n')) + 2);
    m_lines.emplace_back();
    m_tail = 0;
    // memchr is far quicker than a byte loop on a file of megabytes; keep the next CR and LF.
    auto find = [&](std::size_t from, char c) {
        const void* hit = from < size ? std::memchr(data + from, c, size - from) : nullptr;
        return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - data) : size;
    };
    std::size_t nextLf = find(0, '\n');
    std::size_t nextCr = find(0, '\r');
    std::size_t pos = 0;
    while (pos < size) {
        if (nextLf < pos) {
            nextLf = find(pos, '\n');
        }
        if (nextCr < pos) {
            nextCr = find(pos, '\r');
        }
        const std::size_t end = std::min(nextLf, nextCr);
        Line line;
        line.offset = pos;
        line.length = static_cast<std::uint32_t>(end - pos);
        std::size_t after = end;
        if (end < size) {
            if (data[end] == '\r' && end + 1 < size && nextLf == end + 1) {
                line.eol = Eol::CrLf;
                after = end + 2;
            } else {
                line.eol = data[end] == '\r' ? Eol::Cr : Eol::Lf;
                after = end + 1;
            }
        }
        std::string_view name;
        line.header = ParseHeader(std::string_view(data + pos, line.length), &name);
        const auto id = static_cast<std::uint32_t>(m_lines.size());
        line.prev = m_tail;
        m_lines[m_tail].next = id;
        m_lines.push_back(line);
        m_tail = id;
        if (line.header) {
            auto [it, added] = m_sectionByName.try_emplace(Fold(name), m_sections.size());
            if (added) {
                Section section;
                section.header = id;
                m_sections.push_back(std::move(section));
            }
        }
        pos = after;
    }
}

std::string_view ProfileFile::TextOf(const Line& line) const {
    const std::string& store = line.store == 0 ? m_loaded : m_added[line.store - 1];
    return std::string_view(store).substr(line.offset, line.length);
}

ProfileFile::Section* ProfileFile::FindSection(std::string_view name) const {
    auto it = m_sectionByName.find(Fold(name));
    if (it == m_sectionByName.end()) {
        return nullptr;
    }
    Section& section = m_sections[it->second];
    if (!section.indexed) {
        Index(section);
    }
    return &section;
}

void ProfileFile::Index(Section& section) const {
    section.lastKey = section.header;
    for (std::size_t id = m_lines[section.header].next; id != 0 && !m_lines[id].header;
         id = m_lines[id].next) {
        std::string_view name, value;
        if (ParseKey(TextOf(id), &name, &value)) {
            section.keys[Fold(name)].push_back(id);
            section.lastKey = id;
        }
    }
    section.indexed = true;
}

std::optional<std::size_t> ProfileFile::FindKey(std::string_view section,
                                                std::string_view key) const {
    const Section* found = FindSection(section);
    if (!found) {
        return std::nullopt;
    }
    auto it = found->keys.find(Fold(key));
    if (it == found->keys.end() || it->second.empty()) {
        return std::nullopt;
    }
    return it->second.front();
}

std::string ProfileFile::ReadText(std::string_view section, std::string_view key,
                                  std::string_view fallback, std::size_t bufferSize) const {
    std::optional<std::size_t> id = FindKey(section, key);
    if (!id) {
        while (!fallback.empty() && fallback.back() == ' ') {
            fallback.remove_suffix(1);
        }
        return CutTo(fallback, bufferSize);
    }
    std::string_view name, value;
    ParseKey(TextOf(*id), &name, &value);
    return CutTo(Unquote(value), bufferSize);
}

std::uint32_t ProfileFile::ReadInteger(std::string_view section, std::string_view key,
                                       std::uint32_t fallback) const {
    std::optional<std::size_t> id = FindKey(section, key);
    if (!id) {
        return fallback;
    }
    std::string_view name, value;
    ParseKey(TextOf(*id), &name, &value);
    value = Unquote(value);
    bool negative = false;
    if (!value.empty() && (value.front() == '+' || value.front() == '-')) {
        negative = value.front() == '-';
        value.remove_prefix(1);
    }
    std::uint32_t number = 0;
    for (char c : value) {
        if (c < '0' || c > '9') {
            break;
        }
        number = number * 10u + static_cast<std::uint32_t>(c - '0');
    }
    return negative ? 0u - number : number;
}

bool ProfileFile::HasKey(std::string_view section, std::string_view key) const {
    return FindKey(section, key).has_value();
}

std::size_t ProfileFile::AddLine(std::string text, std::size_t after, bool header) {
    Line line;
    line.length = static_cast<std::uint32_t>(text.size());
    m_added.push_back(std::move(text));
    line.store = static_cast<std::uint32_t>(m_added.size());
    line.eol = Eol::CrLf;
    line.header = header;
    line.prev = static_cast<std::uint32_t>(after);
    line.next = m_lines[after].next;
    const auto id = static_cast<std::uint32_t>(m_lines.size());
    m_lines.push_back(line);
    m_lines[after].next = id;
    if (line.next != 0) {
        m_lines[line.next].prev = id;
    } else {
        m_tail = id;
    }
    return id;
}

void ProfileFile::EndWithLineBreak(std::size_t id) {
    if (id != 0 && m_lines[id].eol == Eol::None) {
        m_lines[id].eol = Eol::CrLf;
    }
}

void ProfileFile::Unlink(std::size_t id) {
    Line& line = m_lines[id];
    m_lines[line.prev].next = line.next;
    if (line.next != 0) {
        m_lines[line.next].prev = line.prev;
    } else {
        m_tail = line.prev;
    }
    line.prev = line.next = 0;
}

void ProfileFile::WriteText(std::string_view section, std::string_view key,
                            std::string_view value) {
    Section* found = FindSection(section);
    if (!found) {
        EndWithLineBreak(m_tail);
        std::string header = "[";
        header += section;
        header += ']';
        const std::size_t headerId = AddLine(std::move(header), m_tail, true);
        m_sectionByName.emplace(Fold(section), m_sections.size());
        Section added;
        added.header = headerId;
        added.lastKey = headerId;
        added.indexed = true;
        m_sections.push_back(std::move(added));
        found = &m_sections.back();
    }
    auto& lines = found->keys[Fold(key)];
    if (!lines.empty()) {
        // Rewritten in place with the key as the file spells it.
        Line& line = m_lines[lines.front()];
        std::string_view name, oldValue;
        ParseKey(TextOf(line), &name, &oldValue);
        std::string text(name);
        text += '=';
        text += value;
        line.length = static_cast<std::uint32_t>(text.size());
        line.offset = 0;
        m_added.push_back(std::move(text));
        line.store = static_cast<std::uint32_t>(m_added.size());
        line.eol = Eol::CrLf;
        return;
    }
    EndWithLineBreak(found->lastKey);
    std::string text(key);
    text += '=';
    text += value;
    found->lastKey = AddLine(std::move(text), found->lastKey, false);
    lines.push_back(found->lastKey);
}

void ProfileFile::DeleteKey(std::string_view section, std::string_view key) {
    Section* found = FindSection(section);
    if (!found) {
        return;
    }
    auto it = found->keys.find(Fold(key));
    if (it == found->keys.end() || it->second.empty()) {
        return;
    }
    const std::size_t id = it->second.front();
    it->second.erase(it->second.begin());
    if (found->lastKey == id) {
        std::size_t before = m_lines[id].prev;
        std::string_view name, value;
        while (before != found->header && !ParseKey(TextOf(before), &name, &value)) {
            before = m_lines[before].prev;
        }
        found->lastKey = before;
    }
    Unlink(id);
}

std::string ProfileFile::bytes() const {
    std::string out;
    out.reserve(m_loaded.size() + 64);
    for (std::size_t id = m_lines[0].next; id != 0; id = m_lines[id].next) {
        const Line& line = m_lines[id];
        out += TextOf(line);
        switch (line.eol) {
            case Eol::None:
                break;
            case Eol::Lf:
                out += '\n';
                break;
            case Eol::Cr:
                out += '\r';
                break;
            case Eol::CrLf:
                out += "\r\n";
                break;
        }
    }
    return out;
}

}  // namespace zaq
