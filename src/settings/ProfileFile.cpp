#include "settings/ProfileFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <new>

#include "platform/Decimal.h"
#include "platform/FileDescriptor.h"
#include "platform/FileNames.h"
#include "platform/FileUpdate.h"
#include "platform/SettledFile.h"
#include "platform/Trimmed.h"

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

bool IsBreak(char c) {
    return c == '\n' || c == '\r';
}

// Lines are mostly short, and a file of many tiny sections makes every search a short one:
// the first bytes are looked at in a loop, which is quicker there than a call to memchr.
constexpr std::size_t kNear = 32;

// The first c in [from, to), or to.
std::size_t FindByte(const char* data, std::size_t from, std::size_t to, char c) {
    const std::size_t near = std::min(to, from + kNear);
    for (std::size_t i = from; i < near; ++i) {
        if (data[i] == c) {
            return i;
        }
    }
    if (near == to) {
        return to;
    }
    const void* hit = std::memchr(data + near, c, to - near);
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - data) : to;
}

// A UTF-8 byte-order mark, which editors put before a file's first line. Wine's profile
// functions pass over it; Windows' take it into the first line, so its header is missed and
// a write appends a second section of that name. The header counts as one here, and a write
// into its section drops the mark, so that both read the section written.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool StartsWithMark(const char* data, std::size_t size) {
    return std::string_view(data, size).starts_with(kByteOrderMark);
}

// Finds, from pos on, the next line whose first non-blank byte is "[": start is where the line
// begins, bracket where its "[" stands. False when there is none. Only a line break or the
// start of the bytes may come before the blanks, so a "[" inside a value is passed over;
// atLineStart says whether the bytes start at the start of a line, atFileStart whether they
// are the file's first bytes, where a byte-order mark may stand before the line.
bool NextHeader(const char* data, std::size_t size, std::size_t pos, std::size_t& start,
                std::size_t& bracket, bool atLineStart = true, bool atFileStart = true) {
    while (pos < size) {
        bracket = FindByte(data, pos, size, '[');
        if (bracket == size) {
            return false;
        }
        start = bracket;
        while (start > 0 && IsBlank(data[start - 1])) {
            --start;
        }
        if (start == 0
                ? atLineStart
                : IsBreak(data[start - 1]) || (atFileStart && start == kByteOrderMark.size() &&
                                               StartsWithMark(data, size))) {
            return true;
        }
        pos = bracket + 1;
    }
    return false;
}

std::string_view Trim(std::string_view text) {
    return Trimmed(text, kProfileBlanks);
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
    line = line.substr(0, FindByte(line.data(), 0, line.size(), ']'));
    *name = Trim(line);
    return true;
}

// "name=value"; a comment, a header or a line without "=" is no key.
bool ParseKey(std::string_view line, std::string_view* name, std::string_view* value) {
    std::string_view rest = TrimLeft(line);
    if (rest.empty() || rest.front() == ';' || rest.front() == '[') {
        return false;
    }
    const std::size_t equals = FindByte(rest.data(), 0, rest.size(), '=');
    if (equals == rest.size()) {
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
        const std::size_t near = std::min(m_size, pos + kNear);
        for (std::size_t i = pos; i < near; ++i) {
            if (IsBreak(m_data[i])) {
                return i;
            }
        }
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
        return m_data[end] == '\r' && end + 1 < m_size && m_data[end + 1] == '\n';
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

// Both names as the file spells them.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (kFold[static_cast<unsigned char>(a[i])] != kFold[static_cast<unsigned char>(b[i])]) {
            return false;
        }
    }
    return true;
}

// The same for a name and its folded form, since folding twice changes nothing.
std::uint32_t HashName(std::string_view name) {
    std::uint32_t hash = 2166136261u;
    for (char c : name) {
        hash ^= kFold[static_cast<unsigned char>(c)];
        hash *= 16777619u;
    }
    hash ^= hash >> 16;
    hash *= 0x85EBCA6Bu;
    hash ^= hash >> 13;
    hash *= 0xC2B2AE35u;
    hash ^= hash >> 16;
    return hash;
}

// The name of the header line that starts at start.
std::string_view HeaderNameAt(std::string_view bytes, std::size_t start) {
    std::size_t pos = start;
    while (pos < bytes.size() && IsBlank(bytes[pos])) {
        ++pos;
    }
    ++pos;  // the "["
    std::size_t end = pos;
    while (end < bytes.size() && bytes[end] != ']' && !IsBreak(bytes[end])) {
        ++end;
    }
    return Trim(bytes.substr(pos, end - pos));
}

// The name of the key line that starts at start.
std::string_view KeyNameAt(std::string_view bytes, std::size_t start) {
    std::size_t pos = start;
    while (pos < bytes.size() && IsBlank(bytes[pos])) {
        ++pos;
    }
    std::size_t end = pos;
    while (end < bytes.size() && bytes[end] != '=' && !IsBreak(bytes[end])) {
        ++end;
    }
    return Trim(bytes.substr(pos, end - pos));
}

// Where the line at pos ends, after its line break; limit when it has none.
std::size_t LineEndAt(std::string_view bytes, std::size_t pos, std::size_t limit) {
    while (pos < limit && !IsBreak(bytes[pos])) {
        ++pos;
    }
    if (pos == limit) {
        return limit;
    }
    return bytes[pos] == '\r' && pos + 1 < limit && bytes[pos + 1] == '\n' ? pos + 2 : pos + 1;
}

std::string_view WithoutBreak(std::string_view line) {
    if (!line.empty() && line.back() == '\n') {
        line.remove_suffix(1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
    } else if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return line;
}

// The last key line of the whole lines in [from, to), walking back from the end.
bool LastKeyLineIn(std::string_view bytes, std::size_t from, std::size_t to, std::size_t* begin,
                   std::size_t* end) {
    std::size_t lineEnd = to;
    while (lineEnd > from) {
        const std::size_t textEnd = from + WithoutBreak(bytes.substr(from, lineEnd - from)).size();
        std::size_t lineStart = textEnd;
        while (lineStart > from && !IsBreak(bytes[lineStart - 1])) {
            --lineStart;
        }
        std::string_view name, value;
        if (ParseKey(bytes.substr(lineStart, textEnd - lineStart), &name, &value)) {
            *begin = lineStart;
            *end = lineEnd;
            return true;
        }
        lineEnd = lineStart;
    }
    return false;
}

// Indexes cost at most an eighth of the bytes they cover; the rest is searched.
std::size_t IndexBudget(std::size_t bytes) {
    return std::max<std::size_t>(64 * 1024, bytes / 8);
}

// Offsets in the tables take 31 bits.
constexpr std::size_t kMaxIndexedSize = (std::size_t{1} << 31) - 2;

}  // namespace

std::string_view ProfileValue(std::string_view raw) {
    return Unquote(Trim(raw));
}

// Open addressing over the first line of each name: a slot holds the name's hash and where
// its line starts. No name is kept: it is compared in the loaded bytes.
struct ProfileFile::NameTable {
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t where = 0;  // 0: empty; else the line's offset + 1, with kSeveral
    };
    static constexpr std::uint32_t kSeveral = 1u << 31;
    // A longer chain means names made to collide: the rest is left to searching.
    static constexpr std::size_t kMaxProbes = 128;

    std::vector<Slot> slots;
    std::size_t count = 0;
    // Every name whose first line starts before this is in the table.
    std::size_t complete = 0;

    static std::size_t OffsetOf(const Slot& slot) { return (slot.where & ~kSeveral) - 1; }

    // False when the name cannot be added within budget; the table stays as it was.
    template <typename NameAt>
    bool Add(std::string_view name, std::size_t offset, std::size_t budget, const NameAt& nameAt) {
        if ((count + 1) * 2 > slots.size()) {
            const std::size_t size = std::max<std::size_t>(16, slots.size() * 2);
            if ((size + slots.size()) * sizeof(Slot) > budget) {
                return false;
            }
            std::vector<Slot> grown(size);
            for (const Slot& slot : slots) {
                if (slot.where != 0) {
                    std::size_t i = slot.hash & (size - 1);
                    while (grown[i].where != 0) {
                        i = (i + 1) & (size - 1);
                    }
                    grown[i] = slot;
                }
            }
            slots.swap(grown);
        }
        const std::uint32_t hash = HashName(name);
        const std::size_t mask = slots.size() - 1;
        for (std::size_t i = hash & mask, probes = 0;; i = (i + 1) & mask, ++probes) {
            if (probes > kMaxProbes) {
                return false;
            }
            Slot& slot = slots[i];
            if (slot.where == 0) {
                slot.hash = hash;
                slot.where = static_cast<std::uint32_t>(offset + 1);
                ++count;
                return true;
            }
            if (slot.hash == hash && SameName(nameAt(OffsetOf(slot)), name)) {
                slot.where |= kSeveral;
                return true;
            }
        }
    }

    template <typename NameAt>
    const Slot* Find(std::string_view folded, const NameAt& nameAt) const {
        if (slots.empty()) {
            return nullptr;
        }
        const std::uint32_t hash = HashName(folded);
        const std::size_t mask = slots.size() - 1;
        for (std::size_t i = hash & mask; slots[i].where != 0; i = (i + 1) & mask) {
            if (slots[i].hash == hash && EqualsFolded(folded, nameAt(OffsetOf(slots[i])))) {
                return &slots[i];
            }
        }
        return nullptr;
    }
};

namespace {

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

// The file whole, as a version no other program was midway through writing.
Result<FileBytes> ReadFile(const std::string& path) {
    std::shared_ptr<char> buffer;
    std::size_t filled = 0;
    Result<SettledRead> read = ReadSettledFile(
        path,
        [&](std::uint64_t size) {
            buffer.reset();
            buffer = Allocate(static_cast<std::size_t>(size));
            filled = 0;
        },
        [&](std::string_view piece) {
            std::memcpy(buffer.get() + filled, piece.data(), piece.size());
            filled += piece.size();
        });
    if (!read) {
        return read.error();
    }
    if (*read == SettledRead::Missing) {
        return SystemFailure(path, ENOENT);
    }
    return FileBytes{buffer, std::string_view(buffer.get(), filled)};
}

// Copies the chosen sections out of the file as it streams past in chunks cut anywhere.
class SectionFilter {
public:
    explicit SectionFilter(std::span<const std::string_view> sections) {
        for (std::string_view name : sections) {
            std::string folded = Fold(name);
            if (std::find(m_wanted.begin(), m_wanted.end(), folded) == m_wanted.end()) {
                m_longest = std::max(m_longest, folded.size());
                m_wanted.push_back(std::move(folded));
            }
        }
    }

    void Take(std::string_view chunk) {
        const char* data = chunk.data();
        const std::size_t size = chunk.size();
        const bool atLineStart = m_state == State::LineStart;
        const bool atFileStart = m_atFileStart;
        m_atFileStart = false;
        std::size_t kept = 0;  // start of the bytes not yet copied or dropped
        std::size_t pos = 0;
        if (m_state == State::HeaderName) {
            std::size_t stop = 0;
            while (stop < size && data[stop] != ']' && !IsBreak(data[stop])) {
                ++stop;
            }
            TakeName(data, stop);
            if (stop == size) {
                return;
            }
            const std::string_view name = std::string_view(m_name).substr(0, m_nameEnd);
            m_keeping = m_nameEnd <= m_longest && Claim(name);
            if (m_keeping) {
                m_out += '[';
                m_out += name;
            }
            kept = pos = stop;
            m_state = State::Body;
        }
        LineBreaks breaks(data, size);
        std::size_t start = 0;
        std::size_t bracket = 0;
        while (NextHeader(data, size, pos, start, bracket, atLineStart, atFileStart)) {
            if (m_keeping) {
                m_out.append(data + kept, start - kept);
            }
            kept = start;
            const std::size_t end = breaks.EndOfLine(bracket);
            if (end == size && !std::memchr(data + bracket, ']', end - bracket)) {
                // The name goes on in the next chunk; a wanted header is kept as "[name".
                m_name.clear();
                m_nameLength = m_nameEnd = 0;
                TakeName(data + bracket + 1, size - bracket - 1);
                m_keeping = false;
                m_state = State::HeaderName;
                return;
            }
            std::string_view name;
            ParseHeader(std::string_view(data + start, end - start), &name);
            m_keeping = Claim(name);
            pos = end;
        }
        if (m_keeping) {
            m_out.append(data + kept, size - kept);
        }
        std::size_t tail = size;
        while (tail > 0 && IsBlank(data[tail - 1])) {
            --tail;
        }
        const bool lineStart = tail == 0 ? atLineStart : IsBreak(data[tail - 1]);
        m_state = lineStart ? State::LineStart : State::Body;
    }

    // Every wanted section has been read whole: the rest of the file cannot matter.
    bool Done() const { return m_wanted.empty() && !m_keeping && m_state != State::HeaderName; }

    std::string Result() { return std::move(m_out); }

private:
    enum class State { LineStart, Body, HeaderName };

    // Each name is kept once: only the first of sections with the same name is searched.
    bool Claim(std::string_view name) {
        if (name.size() > m_longest) {
            return false;
        }
        for (std::size_t i = 0; i < m_wanted.size(); ++i) {
            if (EqualsFolded(m_wanted[i], name)) {
                m_wanted.erase(m_wanted.begin() + static_cast<std::ptrdiff_t>(i));
                return true;
            }
        }
        return false;
    }

    // Only as much of a long name is kept as can still tell it from every wanted one.
    void TakeName(const char* data, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            if (m_nameLength == 0 && IsBlank(data[i])) {
                continue;
            }
            if (m_name.size() <= m_longest) {
                m_name.push_back(data[i]);
            }
            ++m_nameLength;
            if (!IsBlank(data[i])) {
                m_nameEnd = m_nameLength;
            }
        }
    }

    std::vector<std::string> m_wanted;
    std::size_t m_longest = 0;
    // Where the next chunk starts: at a line's start (after blanks at most), within a line,
    // or within a header's name.
    State m_state = State::LineStart;
    bool m_atFileStart = true;
    bool m_keeping = false;
    std::string m_name;
    std::size_t m_nameLength = 0;  // bytes of the name after its leading blanks
    std::size_t m_nameEnd = 0;     // of those, up to its last non-blank
    std::string m_out;
};

}  // namespace

ProfileFile::ProfileFile() = default;

ProfileFile::ProfileFile(std::string bytes) {
    auto owned = std::make_shared<const std::string>(std::move(bytes));
    m_loaded = *owned;
    m_storage = std::move(owned);
}

ProfileFile::ProfileFile(std::shared_ptr<const void> storage, std::string_view bytes)
    : m_storage(std::move(storage)), m_loaded(bytes) {}

Result<std::optional<ProfileFile>> ProfileFile::Load(const std::string& path) {
    try {
        if (!FileExists(path)) {
            return std::optional<ProfileFile>();
        }
        Result<FileBytes> read = ReadFile(path);
        if (!read) {
            return read.error();
        }
        return std::optional<ProfileFile>(ProfileFile(read->storage, read->bytes));
    } catch (const std::bad_alloc&) {
        return OutOfMemory(path);
    }
}

Result<std::optional<ProfileFile>> ProfileFile::LoadSections(
    const std::string& path, std::span<const std::string_view> sections) {
    try {
        if (!FileExists(path)) {
            return std::optional<ProfileFile>();
        }
        std::optional<SectionFilter> filter;
        Result<SettledRead> read = ReadSettledFile(
            path, [&](std::uint64_t) { filter.emplace(sections); },
            [&](std::string_view piece) { filter->Take(piece); });
        if (!read) {
            return read.error();
        }
        if (*read == SettledRead::Missing) {
            return std::optional<ProfileFile>();
        }
        ProfileFile file(filter->Result());
        file.m_partial = true;
        return std::optional<ProfileFile>(std::move(file));
    } catch (const std::bad_alloc&) {
        return OutOfMemory(path);
    }
}

Status ProfileFile::Save(const std::string& path) const {
    if (m_partial) {
        return Error{path + ": only some sections were read"};
    }
    try {
        std::size_t size = 0;
        ForEachPiece([&](std::string_view text) { size += text.size(); });
        std::shared_ptr<char> out = Allocate(size);
        char* at = out.get();
        ForEachPiece([&](std::string_view text) {
            std::memcpy(at, text.data(), text.size());
            at += text.size();
        });
        return ReplaceFileAtomically(path, std::string_view(out.get(), size));
    } catch (const std::bad_alloc&) {
        return OutOfMemory(path);
    }
}

// The first header of the name: from the table of first headers, made on the first search,
// or by searching the bytes the table does not cover. npos when there is none.
std::size_t ProfileFile::FindHeader(std::string_view folded) const {
    const char* data = m_loaded.data();
    const std::size_t size = m_loaded.size();
    const auto nameAt = [this](std::size_t start) { return HeaderNameAt(m_loaded, start); };
    if (!m_headers) {
        auto table = std::make_shared<NameTable>();
        LineBreaks breaks(data, size);
        std::size_t pos = 0;
        std::size_t start = 0;
        std::size_t bracket = 0;
        table->complete = size;
        try {
            while (NextHeader(data, size, pos, start, bracket)) {
                const std::size_t end = breaks.EndOfLine(bracket);
                std::string_view name;
                ParseHeader(m_loaded.substr(start, end - start), &name);
                if (size > kMaxIndexedSize || !table->Add(name, start, IndexBudget(size), nameAt)) {
                    table->complete = start;
                    break;
                }
                pos = end;
            }
        } catch (const std::bad_alloc&) {
            table->complete = start;
        }
        m_headers = std::move(table);
    }
    if (const NameTable::Slot* slot = m_headers->Find(folded, nameAt)) {
        return NameTable::OffsetOf(*slot);
    }
    LineBreaks breaks(data, size);
    std::size_t pos = m_headers->complete;
    std::size_t start = 0;
    std::size_t bracket = 0;
    while (NextHeader(data, size, pos, start, bracket)) {
        const std::size_t end = breaks.EndOfLine(bracket);
        std::string_view name;
        ParseHeader(m_loaded.substr(start, end - start), &name);
        if (EqualsFolded(folded, name)) {
            return start;
        }
        pos = end;
    }
    return std::string_view::npos;
}

// A loaded section becomes its header line and one run of the lines up to the next header.
std::size_t ProfileFile::TouchSection(std::size_t headerStart) const {
    const char* data = m_loaded.data();
    const std::size_t size = m_loaded.size();
    std::size_t bracket = headerStart;
    while (data[bracket] != '[') {
        ++bracket;
    }
    const std::size_t body = LineEndAt(m_loaded, bracket, size);
    std::size_t end = size;
    std::size_t next = 0;
    if (NextHeader(data, size, body, next, bracket)) {
        end = next;
    }
    Section section;
    section.loaded = true;
    section.begin = headerStart;
    section.end = end;
    const std::size_t index = m_sections.size();
    m_sections.push_back(std::move(section));
    Section& s = m_sections.back();
    const std::uint32_t header = NewPiece(Piece{headerStart, body - headerStart});
    Link(s, header, 0);
    s.loadedPieces.emplace(headerStart, header);
    if (body < end) {
        const std::uint32_t rest = NewPiece(Piece{body, end - body});
        Link(s, rest, header);
        s.loadedPieces.emplace(body, rest);
    }
    m_touched.emplace(headerStart, index);
    return index;
}

std::size_t ProfileFile::FindSection(std::string_view name) const {
    std::string folded = Fold(name);
    auto it = m_sectionByName.find(folded);
    if (it == m_sectionByName.end()) {
        // Sections written after loading are all in the map, so only loaded ones can match.
        const std::size_t start = FindHeader(folded);
        const std::size_t found =
            start == std::string_view::npos ? kNoSection : TouchSection(start);
        it = m_sectionByName.emplace(std::move(folded), found).first;
    }
    return it->second;
}

// The first key line of the name in the section's loaded lines from `from` on; kNoLine when
// there is none.
std::size_t ProfileFile::NextKeyLine(const Section& section, std::string_view folded,
                                     std::size_t from) const {
    LineBreaks breaks(m_loaded.data(), section.end);
    for (std::size_t pos = from; pos < section.end;) {
        const std::size_t end = breaks.EndOfLine(pos);
        std::string_view name, value;
        if (ParseKey(m_loaded.substr(pos, end - pos), &name, &value) &&
            EqualsFolded(folded, name)) {
            return pos;
        }
        pos = end < section.end && breaks.CrLfAt(end) ? end + 2 : end + 1;
    }
    return kNoLine;
}

std::size_t ProfileFile::FindLoadedKey(Section& section, std::string_view folded, bool* duplicates,
                                       bool* searched) const {
    const std::size_t body = m_pieces[section.first].offset + m_pieces[section.first].length;
    const auto nameAt = [this](std::size_t start) { return KeyNameAt(m_loaded, start); };
    if (!section.table) {
        auto table = std::make_shared<NameTable>();
        const std::size_t budget = IndexBudget(section.end - section.begin);
        LineBreaks breaks(m_loaded.data(), section.end);
        std::size_t pos = body;
        table->complete = section.end;
        try {
            while (pos < section.end) {
                const std::size_t end = breaks.EndOfLine(pos);
                std::string_view name, value;
                if (ParseKey(m_loaded.substr(pos, end - pos), &name, &value) &&
                    (section.end > kMaxIndexedSize || !table->Add(name, pos, budget, nameAt))) {
                    table->complete = pos;
                    break;
                }
                pos = end < section.end && breaks.CrLfAt(end) ? end + 2 : end + 1;
            }
        } catch (const std::bad_alloc&) {
            table->complete = pos;
        }
        section.table = std::move(table);
    }
    const NameTable& table = *section.table;
    if (const NameTable::Slot* slot = table.Find(folded, nameAt)) {
        *duplicates = (slot->where & NameTable::kSeveral) != 0 || table.complete < section.end;
        return NameTable::OffsetOf(*slot);
    }
    *duplicates = true;
    *searched = table.complete < section.end;
    return *searched ? NextKeyLine(section, folded, table.complete) : kNoLine;
}

ProfileFile::KeyState ProfileFile::FindKeyIn(Section& section, const std::string& folded) const {
    if (auto it = section.keys.find(folded); it != section.keys.end()) {
        return it->second;
    }
    KeyState key;
    if (section.loaded) {
        bool searched = false;
        key.line = FindLoadedKey(section, folded, &key.duplicates, &searched);
        // A search of the bytes is not made twice.
        if (searched) {
            section.keys.emplace(folded, key);
        }
    }
    return key;
}

ProfileFile::KeyState ProfileFile::FindKey(std::string_view section, std::string_view key) const {
    const std::size_t index = FindSection(section);
    if (index == kNoSection) {
        return KeyState{};
    }
    return FindKeyIn(m_sections[index], Fold(key));
}

ProfileFile::KeyState& ProfileFile::Keep(Section& section, const std::string& folded,
                                         KeyState key) {
    if (key.piece == 0 && key.line != kNoLine) {
        key.piece = SplitOut(section, key.line, LineEndAt(m_loaded, key.line, section.end));
        key.line = kNoLine;
    }
    KeyState& kept = section.keys[folded];
    kept = key;
    return kept;
}

std::uint32_t ProfileFile::NewPiece(Piece piece) const {
    m_pieces.push_back(piece);
    return static_cast<std::uint32_t>(m_pieces.size() - 1);
}

void ProfileFile::Link(Section& section, std::uint32_t id, std::uint32_t after) const {
    const std::uint32_t next = after != 0 ? m_pieces[after].next : section.first;
    m_pieces[id].prev = after;
    m_pieces[id].next = next;
    if (after != 0) {
        m_pieces[after].next = id;
    } else {
        section.first = id;
    }
    if (next != 0) {
        m_pieces[next].prev = id;
    } else {
        section.last = id;
    }
}

void ProfileFile::Unlink(Section& section, std::uint32_t id) {
    Piece& piece = m_pieces[id];
    if (piece.prev != 0) {
        m_pieces[piece.prev].next = piece.next;
    } else {
        section.first = piece.next;
    }
    if (piece.next != 0) {
        m_pieces[piece.next].prev = piece.prev;
    } else {
        section.last = piece.prev;
    }
    piece.prev = piece.next = 0;
    if (auto it = section.loadedPieces.find(piece.offset);
        it != section.loadedPieces.end() && it->second == id) {
        section.loadedPieces.erase(it);
    }
}

// The line [begin, end) of the loaded bytes as a piece of its own.
std::uint32_t ProfileFile::SplitOut(Section& section, std::size_t begin, std::size_t end) const {
    auto it = std::prev(section.loadedPieces.upper_bound(begin));
    const std::uint32_t id = it->second;
    const std::size_t runEnd = m_pieces[id].offset + m_pieces[id].length;
    if (m_pieces[id].offset == begin && runEnd == end) {
        return id;
    }
    std::uint32_t line = id;
    if (begin > m_pieces[id].offset) {
        m_pieces[id].length = begin - m_pieces[id].offset;
        line = NewPiece(Piece{begin, end - begin});
        Link(section, line, id);
        section.loadedPieces.emplace(begin, line);
    } else {
        m_pieces[id].length = end - begin;
    }
    if (end < runEnd) {
        const std::uint32_t tail = NewPiece(Piece{end, runEnd - end});
        std::swap(m_pieces[tail].breakAfter, m_pieces[id].breakAfter);
        Link(section, tail, line);
        section.loadedPieces.emplace(end, tail);
    }
    return line;
}

std::string_view ProfileFile::TextOf(const Piece& piece) const {
    return piece.added != 0 ? std::string_view(m_added[piece.added - 1])
                            : m_loaded.substr(piece.offset, piece.length);
}

std::string_view ProfileFile::LineOf(std::uint32_t id) const {
    return WithoutBreak(TextOf(m_pieces[id]));
}

std::string_view ProfileFile::LineOf(const KeyState& key) const {
    if (key.piece != 0) {
        return LineOf(key.piece);
    }
    return WithoutBreak(
        m_loaded.substr(key.line, LineEndAt(m_loaded, key.line, m_loaded.size()) - key.line));
}

// The last key line before the piece id (0: the section's end), or the header.
std::uint32_t ProfileFile::KeyBefore(Section& section, std::uint32_t id) const {
    for (std::uint32_t at = id != 0 ? m_pieces[id].prev : section.last; at != 0;
         at = m_pieces[at].prev) {
        if (at == section.first) {
            return at;
        }
        const Piece& piece = m_pieces[at];
        std::string_view name, value;
        if (piece.added != 0) {
            if (ParseKey(LineOf(at), &name, &value)) {
                return at;
            }
            continue;
        }
        std::size_t begin = 0;
        std::size_t end = 0;
        if (LastKeyLineIn(m_loaded, piece.offset, piece.offset + piece.length, &begin, &end)) {
            return SplitOut(section, begin, end);
        }
    }
    return section.first;
}

std::uint32_t ProfileFile::LastKey(Section& section) const {
    if (section.lastKey == 0) {
        section.lastKey = KeyBefore(section, 0);
    }
    return section.lastKey;
}

void ProfileFile::EndWithLineBreak(std::uint32_t id) {
    const std::string_view text = TextOf(m_pieces[id]);
    if (text.empty() || !IsBreak(text.back())) {
        m_pieces[id].breakAfter = true;
    }
}

std::uint32_t ProfileFile::AddLine(std::string text) {
    Piece piece;
    piece.length = text.size();
    m_added.push_back(std::move(text));
    piece.added = static_cast<std::uint32_t>(m_added.size());
    return NewPiece(piece);
}

// That of the file's first line, so that a file keeps the one kind it has; CR LF, which
// the profile functions write, when it has no line end yet.
std::string_view ProfileFile::LineEnd() const {
    if (m_lineEnd.empty()) {
        const std::size_t at = m_loaded.find_first_of("\r\n");
        if (at == std::string_view::npos) {
            m_lineEnd = "\r\n";
        } else if (m_loaded[at] == '\n') {
            m_lineEnd = "\n";
        } else {
            m_lineEnd = m_loaded.substr(at + 1).starts_with('\n') ? "\r\n" : "\r";
        }
    }
    return m_lineEnd;
}

// Windows ends a header without "]" at the line's end, while Wine takes no such line for a
// header and leaves its keys to the section before; a byte-order mark hides the first header
// from Windows alone. Once this program writes into such a section, both must find it there.
void ProfileFile::MendHeader(Section& section) {
    if (!section.loaded) {
        return;
    }
    Piece& header = m_pieces[section.first];
    if (header.offset == kByteOrderMark.size() &&
        StartsWithMark(m_loaded.data(), m_loaded.size())) {
        m_markDropped = true;
    }
    const std::string_view text = TextOf(header);
    if (header.added != 0 || text.find(']') != std::string_view::npos) {
        return;
    }
    const std::string_view line = WithoutBreak(text);
    std::size_t nameEnd = line.size();
    while (nameEnd > 0 && IsBlank(line[nameEnd - 1])) {
        --nameEnd;
    }
    std::string mended(line.substr(0, nameEnd));
    mended += ']';
    mended += text.substr(nameEnd);
    m_added.push_back(std::move(mended));
    header.added = static_cast<std::uint32_t>(m_added.size());
}

std::string ProfileFile::ReadText(std::string_view section, std::string_view key,
                                  std::string_view fallback, std::size_t bufferSize) const {
    const KeyState found = FindKey(section, key);
    if (!found.found()) {
        while (!fallback.empty() && fallback.back() == ' ') {
            fallback.remove_suffix(1);
        }
        return CutTo(fallback, bufferSize);
    }
    std::string_view name, value;
    ParseKey(LineOf(found), &name, &value);
    return CutTo(Unquote(value), bufferSize);
}

std::uint32_t ProfileFile::ReadInteger(std::string_view section, std::string_view key,
                                       std::uint32_t fallback) const {
    const KeyState found = FindKey(section, key);
    if (!found.found()) {
        return fallback;
    }
    std::string_view name, value;
    ParseKey(LineOf(found), &name, &value);
    return LeadingDecimalValue(Unquote(value));
}

bool ProfileFile::HasKey(std::string_view section, std::string_view key) const {
    return FindKey(section, key).found();
}

void ProfileFile::WriteText(std::string_view section, std::string_view key,
                            std::string_view value) {
    std::size_t index = FindSection(section);
    if (index == kNoSection) {
        // At the very end of the file; ForEachPiece puts a line break before it if needed.
        index = m_sections.size();
        m_sectionByName[Fold(section)] = index;
        m_appended.push_back(index);
        m_sections.emplace_back();
        std::string header = "[";
        header += section;
        header += ']';
        header += LineEnd();
        const std::uint32_t id = AddLine(std::move(header));
        Link(m_sections[index], id, 0);
        m_sections[index].lastKey = id;
    }
    Section& found = m_sections[index];
    MendHeader(found);
    const std::string folded = Fold(key);
    if (const KeyState existing = FindKeyIn(found, folded); existing.found()) {
        const KeyState* state = &Keep(found, folded, existing);
        // Rewritten in place with the key as the file spells it, and the line's own end.
        const std::string_view line = LineOf(state->piece);
        std::string_view lineEnd = TextOf(m_pieces[state->piece]).substr(line.size());
        if (lineEnd.empty()) {
            lineEnd = LineEnd();
        }
        std::string_view name, oldValue;
        ParseKey(line, &name, &oldValue);
        std::string text(name);
        text += '=';
        text += value;
        text += lineEnd;
        m_added.push_back(std::move(text));
        m_pieces[state->piece].added = static_cast<std::uint32_t>(m_added.size());
        m_pieces[state->piece].breakAfter = false;
        return;
    }
    const std::uint32_t after = LastKey(found);
    EndWithLineBreak(after);
    std::string text(key);
    text += '=';
    text += value;
    text += LineEnd();
    const std::uint32_t id = AddLine(std::move(text));
    Link(found, id, after);
    found.lastKey = id;
    found.keys[folded] = KeyState{id, kNoLine, false};
}

void ProfileFile::DeleteKey(std::string_view section, std::string_view key) {
    const std::size_t index = FindSection(section);
    if (index == kNoSection) {
        return;
    }
    Section& found = m_sections[index];
    const std::string folded = Fold(key);
    const KeyState existing = FindKeyIn(found, folded);
    if (!existing.found()) {
        return;
    }
    MendHeader(found);
    KeyState& state = Keep(found, folded, existing);
    const std::uint32_t id = state.piece;
    // The next line of the same name, if any, becomes the key.
    std::size_t next = kNoLine;
    if (state.duplicates) {
        const Piece& piece = m_pieces[id];
        next = NextKeyLine(found, folded, piece.offset + piece.length);
    }
    state = KeyState{0, next, next != kNoLine};
    if (LastKey(found) == id) {
        found.lastKey = KeyBefore(found, id);
    }
    Unlink(found, id);
}

template <typename Sink>
void ProfileFile::ForEachPiece(Sink&& sink) const {
    char lastByte = '\n';
    const auto emit = [&](std::string_view text) {
        if (!text.empty()) {
            lastByte = text.back();
            sink(text);
        }
    };
    const auto pieces = [&](const Section& section) {
        for (std::uint32_t id = section.first; id != 0; id = m_pieces[id].next) {
            emit(TextOf(m_pieces[id]));
            if (m_pieces[id].breakAfter) {
                emit(LineEnd());
            }
        }
    };
    // Untouched sections go out as the bytes they were loaded as.
    std::size_t pos = m_markDropped ? kByteOrderMark.size() : 0;
    for (const auto& [begin, index] : m_touched) {
        emit(m_loaded.substr(pos, begin - pos));
        pieces(m_sections[index]);
        pos = m_sections[index].end;
    }
    emit(m_loaded.substr(pos));
    if (!m_appended.empty() && !IsBreak(lastByte)) {
        emit(LineEnd());
    }
    for (std::size_t appended : m_appended) {
        pieces(m_sections[appended]);
    }
}

std::string ProfileFile::bytes() const {
    std::size_t size = 0;
    ForEachPiece([&](std::string_view text) { size += text.size(); });
    std::string out;
    out.reserve(size);
    ForEachPiece([&](std::string_view text) { out += text; });
    return out;
}

}  // namespace zaq
