#include "settings/ProfileFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "platform/FileDescriptor.h"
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

// Finds, from pos on, the next line whose first non-blank byte is "[": start is where the line
// begins, bracket where its "[" stands. False when there is none. Only a line break or the
// start of the bytes may come before the blanks, so a "[" inside a value is passed over.
bool NextHeader(const char* data, std::size_t size, std::size_t pos, std::size_t& start,
                std::size_t& bracket) {
    while (pos < size) {
        const void* hit = std::memchr(data + pos, '[', size - pos);
        if (!hit) {
            return false;
        }
        bracket = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
        start = bracket;
        while (start > 0 && IsBlank(data[start - 1])) {
            --start;
        }
        if (start == 0 || data[start - 1] == '\n' || data[start - 1] == '\r') {
            return true;
        }
        pos = bracket + 1;
    }
    return false;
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

constexpr std::size_t kNoSection = static_cast<std::size_t>(-1);

bool EqualsFolded(std::string_view folded, std::string_view name) {
    if (folded.size() != name.size()) {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (static_cast<unsigned char>(folded[i]) != kFold[static_cast<unsigned char>(name[i])]) {
            return false;
        }
    }
    return true;
}

// The next CR and LF at or after a position, each found once with memchr, which is far
// quicker than a byte loop on a file of megabytes.
class LineBreaks {
public:
    LineBreaks(const char* data, std::size_t size) : m_data(data), m_size(size) {}

    // Where the line going on at pos ends: its first CR or LF, or the end.
    std::size_t EndOfLine(std::size_t pos) {
        if (m_nextLf == kUnknown || m_nextLf < pos) {
            m_nextLf = Find(pos, '\n');
        }
        if (m_nextCr == kUnknown || m_nextCr < pos) {
            m_nextCr = Find(pos, '\r');
        }
        return std::min(m_nextLf, m_nextCr);
    }
    // After EndOfLine gave end: whether the line ends with CR LF.
    bool CrLfAt(std::size_t end) const {
        return m_data[end] == '\r' && end + 1 < m_size && m_nextLf == end + 1;
    }

private:
    static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);
    std::size_t Find(std::size_t from, char c) const {
        const void* hit = from < m_size ? std::memchr(m_data + from, c, m_size - from) : nullptr;
        return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - m_data) : m_size;
    }
    const char* m_data;
    std::size_t m_size;
    std::size_t m_nextLf = kUnknown;
    std::size_t m_nextCr = kUnknown;
};

// Reads up to size bytes; fewer only at the end of the file.
ssize_t ReadFully(int fd, char* out, std::size_t size) {
    std::size_t filled = 0;
    while (filled < size) {
        ssize_t n = ::read(fd, out + filled, size - filled);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return -1;
        }
        if (n == 0) {
            break;
        }
        filled += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(filled);
}

// A buffer of size bytes. A large one comes from the kernel with all its pages at once:
// touching them one by one costs more than reading the file into them.
std::shared_ptr<char> Allocate(std::size_t size) {
    constexpr std::size_t kMapFrom = 256 * 1024;
    if (size >= kMapFrom) {
        void* pages = ::mmap(nullptr, size, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (pages != MAP_FAILED) {
            return std::shared_ptr<char>(static_cast<char*>(pages),
                                         [size](char* p) { ::munmap(p, size); });
        }
    }
    return std::shared_ptr<char>(new char[size], std::default_delete<char[]>());
}

struct FileBytes {
    std::shared_ptr<const void> storage;
    std::string_view bytes;
};

// One read of the size the file has; a file that grows meanwhile is read to its end.
Result<FileBytes> ReadFile(const std::string& path) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        return Error{path + ": " + std::strerror(errno)};
    }
    struct stat info {};
    const std::size_t expected = ::fstat(fd.get(), &info) == 0 && info.st_size > 0
                                     ? static_cast<std::size_t>(info.st_size)
                                     : 0;
    std::shared_ptr<char> buffer = Allocate(expected);
    const ssize_t got = ReadFully(fd.get(), buffer.get(), expected);
    if (got < 0) {
        return Error{path + ": " + std::strerror(errno)};
    }
    char more[65536];
    ssize_t extra = ReadFully(fd.get(), more, sizeof more);
    if (extra == 0) {
        return FileBytes{buffer, std::string_view(buffer.get(), static_cast<std::size_t>(got))};
    }
    auto grown = std::make_shared<std::string>(buffer.get(), static_cast<std::size_t>(got));
    while (extra > 0) {
        grown->append(more, static_cast<std::size_t>(extra));
        extra = ReadFully(fd.get(), more, sizeof more);
    }
    if (extra < 0) {
        return Error{path + ": " + std::strerror(errno)};
    }
    return FileBytes{grown, *grown};
}

}  // namespace

ProfileFile::ProfileFile() {
    FindHeaders();
}

ProfileFile::ProfileFile(std::string bytes) {
    auto owned = std::make_shared<const std::string>(std::move(bytes));
    m_loaded = *owned;
    m_storage = std::move(owned);
    FindHeaders();
}

ProfileFile::ProfileFile(std::shared_ptr<const void> storage, std::string_view bytes)
    : m_storage(std::move(storage)), m_loaded(bytes) {
    FindHeaders();
}

Result<std::optional<ProfileFile>> ProfileFile::Load(const std::string& path) {
    if (!FileExists(path)) {
        return std::optional<ProfileFile>();
    }
    Result<FileBytes> read = ReadFile(path);
    if (!read) {
        return read.error();
    }
    return std::optional<ProfileFile>(ProfileFile(read->storage, read->bytes));
}

namespace {

// Copies the chosen sections out of the file as it streams past in chunks.
class SectionFilter {
public:
    explicit SectionFilter(std::span<const std::string_view> sections) {
        for (std::string_view name : sections) {
            std::string folded = Fold(name);
            if (std::find(m_wanted.begin(), m_wanted.end(), folded) == m_wanted.end()) {
                m_wanted.push_back(std::move(folded));
            }
        }
    }

    // Bytes that start at the start of a line and end right after a line break, or at the
    // end of the file.
    void Take(std::string_view lines) {
        const char* data = lines.data();
        const std::size_t size = lines.size();
        LineBreaks breaks(data, size);
        std::size_t kept = 0;  // start of the bytes not yet copied or dropped
        std::size_t pos = 0;
        std::size_t start = 0;
        std::size_t bracket = 0;
        while (NextHeader(data, size, pos, start, bracket)) {
            if (m_keeping) {
                m_out.append(data + kept, start - kept);
            }
            kept = start;
            const std::size_t end = breaks.EndOfLine(bracket);
            std::string_view name;
            ParseHeader(lines.substr(start, end - start), &name);
            m_keeping = Claim(name);
            pos = end;
        }
        if (m_keeping) {
            m_out.append(data + kept, size - kept);
        }
    }

    std::string Result() { return std::move(m_out); }

private:
    // Each name is kept once: only the first of sections with the same name is searched.
    bool Claim(std::string_view name) {
        for (std::size_t i = 0; i < m_wanted.size(); ++i) {
            if (EqualsFolded(m_wanted[i], name)) {
                m_wanted.erase(m_wanted.begin() + static_cast<std::ptrdiff_t>(i));
                return true;
            }
        }
        return false;
    }

    std::vector<std::string> m_wanted;
    bool m_keeping = false;
    std::string m_out;
};

}  // namespace

Result<std::optional<ProfileFile>> ProfileFile::LoadSections(
    const std::string& path, std::span<const std::string_view> sections) {
    if (!FileExists(path)) {
        return std::optional<ProfileFile>();
    }
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        return Error{path + ": " + std::strerror(errno)};
    }
    SectionFilter filter(sections);
    // Whole lines go to the filter; the part of a line at the end of a chunk waits for the
    // next one. A line longer than the buffer makes it grow.
    std::vector<char> buffer(65536);
    std::size_t held = 0;
    for (;;) {
        if (held == buffer.size()) {
            buffer.resize(buffer.size() * 2);
        }
        const ssize_t n = ReadFully(fd.get(), buffer.data() + held, buffer.size() - held);
        if (n < 0) {
            return Error{path + ": " + std::strerror(errno)};
        }
        if (n == 0) {
            filter.Take(std::string_view(buffer.data(), held));
            break;
        }
        const std::size_t filled = held + static_cast<std::size_t>(n);
        std::size_t whole = filled;
        while (whole > 0 && buffer[whole - 1] != '\n' && buffer[whole - 1] != '\r') {
            --whole;
        }
        filter.Take(std::string_view(buffer.data(), whole));
        std::memmove(buffer.data(), buffer.data() + whole, filled - whole);
        held = filled - whole;
    }
    ProfileFile file(filter.Result());
    file.m_partial = true;
    return std::optional<ProfileFile>(std::move(file));
}

Status ProfileFile::Save(const std::string& path) const {
    if (m_partial) {
        return Error{path + ": only some sections were read"};
    }
    const std::size_t size = Size();
    std::shared_ptr<char> out = Allocate(size);
    CopyTo(out.get());
    return ReplaceFileAtomically(path, std::string_view(out.get(), size));
}

// Only the headers are looked for here: a header is a line whose first non-blank byte is
// "[", so each "[" is checked for a line break or the start of the file before its blanks.
void ProfileFile::FindHeaders() {
    const char* data = m_loaded.data();
    const std::size_t size = m_loaded.size();
    m_lines.assign(1, Line{});
    // Only the pages used are ever touched, so room for many costs nothing.
    m_headers.reserve(std::min<std::size_t>(size / 32, 1 << 16) + 1);
    m_headers.emplace_back();  // the text before the first header
    LineBreaks breaks(data, size);
    std::size_t pos = 0;
    std::size_t start = 0;
    std::size_t bracket = 0;
    while (NextHeader(data, size, pos, start, bracket)) {
        const std::size_t end = breaks.EndOfLine(bracket);
        std::string_view name;
        ParseHeader(m_loaded.substr(start, end - start), &name);
        Header header;
        header.begin = start;
        header.nameOffset = static_cast<std::size_t>(name.data() - data);
        header.nameLength = static_cast<std::uint32_t>(name.size());
        m_headers.push_back(header);
        pos = end;
    }
}

ProfileFile::Section& ProfileFile::Split(std::size_t index) const {
    const char* data = m_loaded.data();
    const std::size_t begin = m_headers[index].begin;
    const std::size_t end =
        index + 1 < m_headers.size() ? m_headers[index + 1].begin : m_loaded.size();
    m_sections.emplace_back();
    m_headers[index].split = static_cast<std::uint32_t>(m_sections.size());
    Section& section = m_sections.back();
    LineBreaks breaks(data, end);
    std::size_t pos = begin;
    while (pos < end) {
        const std::size_t lineEnd = breaks.EndOfLine(pos);
        Line line;
        line.offset = pos;
        line.length = static_cast<std::uint32_t>(lineEnd - pos);
        std::size_t after = lineEnd;
        if (lineEnd < end) {
            if (breaks.CrLfAt(lineEnd)) {
                line.eol = Eol::CrLf;
                after = lineEnd + 2;
            } else {
                line.eol = data[lineEnd] == '\r' ? Eol::Cr : Eol::Lf;
                after = lineEnd + 1;
            }
        }
        const auto id = static_cast<std::uint32_t>(m_lines.size());
        line.prev = section.last;
        if (section.last != 0) {
            m_lines[section.last].next = id;
        } else {
            section.first = id;
        }
        m_lines.push_back(line);
        section.last = id;
        pos = after;
    }
    // Every section but the text before the first header starts with its header line.
    section.lastKey = section.first;
    if (index != 0) {
        for (std::uint32_t id = m_lines[section.first].next; id != 0; id = m_lines[id].next) {
            std::string_view name, value;
            if (ParseKey(TextOf(id), &name, &value)) {
                auto [it, added] = section.keys.try_emplace(Fold(name), Key{id, 0});
                if (!added) {
                    ++it->second.duplicates;
                }
                section.lastKey = id;
            }
        }
    }
    return section;
}

std::string_view ProfileFile::TextOf(const Line& line) const {
    const std::string_view store = line.store == 0 ? m_loaded : m_added[line.store - 1];
    return store.substr(line.offset, line.length);
}

ProfileFile::Section* ProfileFile::FindSection(std::string_view name) const {
    std::string folded = Fold(name);
    auto it = m_sectionByName.find(folded);
    if (it == m_sectionByName.end()) {
        // Sections written after loading are all in the map, so only loaded ones can match.
        std::size_t found = kNoSection;
        for (std::size_t i = 1; i < m_headers.size(); ++i) {
            const Header& header = m_headers[i];
            if (EqualsFolded(folded, m_loaded.substr(header.nameOffset, header.nameLength))) {
                found = header.split != 0 ? header.split - 1 : (Split(i), m_sections.size() - 1);
                break;
            }
        }
        it = m_sectionByName.emplace(std::move(folded), found).first;
    }
    return it->second == kNoSection ? nullptr : &m_sections[it->second];
}

const ProfileFile::Key* ProfileFile::FindKey(std::string_view section, std::string_view key) const {
    const Section* found = FindSection(section);
    if (!found) {
        return nullptr;
    }
    auto it = found->keys.find(Fold(key));
    return it == found->keys.end() ? nullptr : &it->second;
}

std::string ProfileFile::ReadText(std::string_view section, std::string_view key,
                                  std::string_view fallback, std::size_t bufferSize) const {
    const Key* found = FindKey(section, key);
    if (!found) {
        while (!fallback.empty() && fallback.back() == ' ') {
            fallback.remove_suffix(1);
        }
        return CutTo(fallback, bufferSize);
    }
    std::string_view name, value;
    ParseKey(TextOf(found->line), &name, &value);
    return CutTo(Unquote(value), bufferSize);
}

std::uint32_t ProfileFile::ReadInteger(std::string_view section, std::string_view key,
                                       std::uint32_t fallback) const {
    const Key* found = FindKey(section, key);
    if (!found) {
        return fallback;
    }
    std::string_view name, value;
    ParseKey(TextOf(found->line), &name, &value);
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
    return FindKey(section, key) != nullptr;
}

std::uint32_t ProfileFile::AddLine(Section& section, std::string text, std::uint32_t after) {
    Line line;
    line.length = static_cast<std::uint32_t>(text.size());
    m_added.push_back(std::move(text));
    line.store = static_cast<std::uint32_t>(m_added.size());
    line.eol = Eol::CrLf;
    line.prev = after;
    line.next = after != 0 ? m_lines[after].next : section.first;
    const auto id = static_cast<std::uint32_t>(m_lines.size());
    m_lines.push_back(line);
    if (after != 0) {
        m_lines[after].next = id;
    } else {
        section.first = id;
    }
    if (line.next != 0) {
        m_lines[line.next].prev = id;
    } else {
        section.last = id;
    }
    return id;
}

void ProfileFile::EndWithLineBreak(std::uint32_t id) {
    if (id != 0 && m_lines[id].eol == Eol::None) {
        m_lines[id].eol = Eol::CrLf;
    }
}

void ProfileFile::Unlink(Section& section, std::uint32_t id) {
    Line& line = m_lines[id];
    if (line.prev != 0) {
        m_lines[line.prev].next = line.next;
    } else {
        section.first = line.next;
    }
    if (line.next != 0) {
        m_lines[line.next].prev = line.prev;
    } else {
        section.last = line.prev;
    }
    line.prev = line.next = 0;
}

void ProfileFile::WriteText(std::string_view section, std::string_view key,
                            std::string_view value) {
    Section* found = FindSection(section);
    if (!found) {
        // At the very end of the file, after a line break if its last line lacks one.
        if (!m_appended.empty()) {
            EndWithLineBreak(m_sections[m_appended.back()].last);
        } else if (!m_loaded.empty() && m_loaded.back() != '\n' && m_loaded.back() != '\r') {
            const std::size_t last = m_headers.size() - 1;
            const Section& lastSection =
                m_headers[last].split != 0 ? m_sections[m_headers[last].split - 1] : Split(last);
            EndWithLineBreak(lastSection.last);
        }
        std::string header = "[";
        header += section;
        header += ']';
        m_sectionByName[Fold(section)] = m_sections.size();
        m_appended.push_back(m_sections.size());
        found = &m_sections.emplace_back();
        found->lastKey = AddLine(*found, std::move(header), 0);
    }
    std::string folded = Fold(key);
    if (auto it = found->keys.find(folded); it != found->keys.end()) {
        // Rewritten in place with the key as the file spells it.
        Line& line = m_lines[it->second.line];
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
    found->lastKey = AddLine(*found, std::move(text), found->lastKey);
    found->keys.emplace(std::move(folded), Key{found->lastKey, 0});
}

void ProfileFile::DeleteKey(std::string_view section, std::string_view key) {
    Section* found = FindSection(section);
    if (!found) {
        return;
    }
    std::string folded = Fold(key);
    auto it = found->keys.find(folded);
    if (it == found->keys.end()) {
        return;
    }
    const std::uint32_t id = it->second.line;
    // The next line of the same name, if any, becomes the key.
    std::uint32_t next = it->second.duplicates == 0 ? 0 : m_lines[id].next;
    for (; next != 0; next = m_lines[next].next) {
        std::string_view name, value;
        if (ParseKey(TextOf(next), &name, &value) && EqualsFolded(folded, name)) {
            break;
        }
    }
    if (next == 0) {
        found->keys.erase(it);
    } else {
        it->second.line = next;
        --it->second.duplicates;
    }
    if (found->lastKey == id) {
        std::uint32_t before = m_lines[id].prev;
        std::string_view name, value;
        while (before != found->first && !ParseKey(TextOf(before), &name, &value)) {
            before = m_lines[before].prev;
        }
        found->lastKey = before;
    }
    Unlink(*found, id);
}

void ProfileFile::ForEachPiece(const std::function<void(std::string_view)>& piece) const {
    auto lines = [&](const Section& section) {
        for (std::uint32_t id = section.first; id != 0; id = m_lines[id].next) {
            const Line& line = m_lines[id];
            piece(TextOf(line));
            switch (line.eol) {
                case Eol::None:
                    break;
                case Eol::Lf:
                    piece("\n");
                    break;
                case Eol::Cr:
                    piece("\r");
                    break;
                case Eol::CrLf:
                    piece("\r\n");
                    break;
            }
        }
    };
    for (std::size_t i = 0; i < m_headers.size(); ++i) {
        if (m_headers[i].split != 0) {
            lines(m_sections[m_headers[i].split - 1]);
        } else {
            // Untouched sections go out as the bytes they were loaded as.
            const std::size_t end =
                i + 1 < m_headers.size() ? m_headers[i + 1].begin : m_loaded.size();
            piece(m_loaded.substr(m_headers[i].begin, end - m_headers[i].begin));
        }
    }
    for (std::size_t appended : m_appended) {
        lines(m_sections[appended]);
    }
}

std::size_t ProfileFile::Size() const {
    std::size_t size = 0;
    ForEachPiece([&](std::string_view text) { size += text.size(); });
    return size;
}

void ProfileFile::CopyTo(char* out) const {
    ForEachPiece([&](std::string_view text) {
        if (!text.empty()) {
            std::memcpy(out, text.data(), text.size());
            out += text.size();
        }
    });
}

std::string ProfileFile::bytes() const {
    std::string out(Size(), '\0');
    CopyTo(out.data());
    return out;
}

}  // namespace zaq
