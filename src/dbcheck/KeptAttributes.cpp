/*
 * Takes from MySQL's SHOW CREATE TABLE text what follows a column's type, so that a MODIFY can
 * repeat it. ReadKeptDefinition fetches that text and the session's sql_mode and hands both to
 * KeepDefinition, which itself does no database work. There the text is split into definitions and
 * the wanted definition into tokens, and the tokens after the old type are copied. When the change
 * must not be made, the result carries only the reason.
 */
#include "dbcheck/KeptAttributes.h"

#include <sqlext.h>

#include <vector>

#include "db/OdbcHandle.h"
#include "dbcheck/CatalogueText.h"
#include "dbcheck/CheckRun.h"
#include "dbcheck/Format.h"
#include "platform/AsciiCase.h"

namespace zaq::dbcheck {
namespace {

// A point or sign is no word character, so -1.5 falls into the tokens "-", "1", "." and "5", which
// DefaultLiteral joins again.
bool WordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$';
}

bool Blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The end of the quoted text that starts at i: a literal's backslash escapes the next
// character (SHOW CREATE TABLE always writes them so), a doubled quote stands for one.
std::size_t QuotedEnd(std::string_view s, std::size_t i) {
    const char quote = s[i];
    for (std::size_t j = i + 1; j < s.size(); ++j) {
        // Only a literal has backslash escapes; between identifier quotes a backslash is an
        // ordinary character. Without the skip, 'a\'b' would end at its second quote.
        if (quote == '\'' && s[j] == '\\') {
            ++j;
        } else if (s[j] == quote) {
            if (j + 1 < s.size() && s[j + 1] == quote) {
                ++j;
            } else {
                return j + 1;
            }
        }
    }
    return std::string_view::npos;
}

// The end of the token at i (not a blank): a quoted text, a comment, a group in parentheses,
// a word or one other character. npos when it is not closed.
std::size_t TokenEnd(std::string_view s, std::size_t i) {
    const char c = s[i];
    if (c == '\'' || c == '`' || c == '"') {
        return QuotedEnd(s, i);
    }
    if (s.substr(i, 2) == "/*") {
        auto close = s.find("*/", i + 2);
        return close == std::string_view::npos ? close : close + 2;
    }
    if (c == '(') {
        int depth = 0;
        for (std::size_t j = i; j < s.size();) {
            // Quoted text is stepped over, so that a parenthesis inside a literal, as in (a <>
            // ')'), does not change the depth.
            if (s[j] == '\'' || s[j] == '`' || s[j] == '"') {
                j = QuotedEnd(s, j);
                if (j == std::string_view::npos) {
                    return j;
                }
                continue;
            }
            if (s[j] == '(') {
                ++depth;
            } else if (s[j] == ')' && --depth == 0) {
                return j + 1;
            }
            ++j;
        }
        return std::string_view::npos;
    }
    if (WordChar(c)) {
        std::size_t j = i;
        while (j < s.size() && WordChar(s[j])) {
            ++j;
        }
        return j;
    }
    // The result lies past i in each case, which lets the loops that call this end.
    return i + 1;
}

// Both members are views into the text given to Tokens and must not outlive it. An empty leading
// means that the token touches the one before it, or starts the text.
struct Token {
    std::string_view leading;  // the blanks before it
    std::string_view text;
};

// The tokens of s; nullopt when a quote, comment or parenthesis is left open.
std::optional<std::vector<Token>> Tokens(std::string_view s) {
    std::vector<Token> out;
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t start = i;
        while (i < s.size() && Blank(s[i])) {
            ++i;
        }
        if (i == s.size()) {
            break;
        }
        std::size_t end = TokenEnd(s, i);
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        out.push_back({s.substr(start, i - start), s.substr(i, end - i)});
        i = end;
    }
    return out;
}

// A quoted token keeps its quotes in text, so the literal in COMMENT 'default' is not taken for
// the keyword.
bool IsWord(const Token& t, std::string_view word) {
    return EqualsIgnoringAsciiCase(t.text, word);
}

// The name between identifier quotes, doubled quotes made single.
std::string Unquoted(std::string_view quoted) {
    std::string out;
    for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
        out += quoted[i];
        // Inside the name a quote comes doubled; its twin is skipped, so `a``b` gives a`b.
        if (quoted[i] == quoted[0]) {
            ++i;
        }
    }
    return out;
}

// Rewrites the literals of text for a session that reads a backslash as itself; false when a
// literal holds a character no statement can spell so (NUL) or an escape not known here.
bool WithoutBackslashEscapes(std::string_view text, std::string& out) {
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '`' || c == '"' || text.substr(i, 2) == "/*") {
            std::size_t end = TokenEnd(text, i);
            out += text.substr(i, end - i);
            i = end;
            continue;
        }
        // Parentheses are copied one character at a time rather than as a group, so the literals
        // inside a CHECK are rewritten too.
        if (c != '\'') {
            out += c;
            ++i;
            continue;
        }
        // The text is put together from tokens already found closed, so end is a real position
        // here, not npos.
        const std::size_t end = QuotedEnd(text, i);
        out += '\'';
        for (std::size_t j = i + 1; j + 1 < end; ++j) {
            if (text[j] != '\\') {
                out += text[j];
                continue;
            }
            switch (text[++j]) {
                case '\\':
                    out += '\\';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case '\'':
                    // With backslash escapes off, a quote can only be written doubled: 'it\'s'
                    // becomes 'it''s'.
                    out += "''";
                    break;
                case '"':
                    out += '"';
                    break;
                default:
                    // out is left half written; KeepDefinition then returns a reason instead of
                    // using it.
                    return false;
            }
        }
        out += '\'';
        i = end;
    }
    return true;
}

// Looks for CHAR at any position, so VARCHAR(20) matches at i = 3. KeepDefinition keeps the
// character set and collation only when this is true.
bool TextType(std::string_view wanted) {
    for (std::size_t i = 0; i + 4 <= wanted.size(); ++i) {
        if (EqualsIgnoringAsciiCase(wanted.substr(i, 4), "CHAR")) {
            return true;
        }
    }
    return false;
}

// The column definitions between the outer parentheses of CREATE TABLE, each one text.
std::optional<std::vector<std::string_view>> Definitions(std::string_view createTable) {
    auto tokens = Tokens(createTable);
    if (!tokens) {
        return std::nullopt;
    }
    // The first group in parentheses is the table's body. A parenthesis in a quoted table name is
    // part of that name's token and is not mistaken for it.
    for (const Token& t : *tokens) {
        if (t.text.front() != '(') {
            continue;
        }
        std::string_view body = t.text.substr(1, t.text.size() - 2);
        std::vector<std::string_view> out;
        std::size_t start = 0;
        for (std::size_t i = 0; i < body.size();) {
            if (Blank(body[i])) {
                ++i;
                continue;
            }
            // Only commas between tokens are seen here: those in decimal(10,2) or 'a,b' lie inside
            // a token that TokenEnd steps over.
            if (body[i] == ',') {
                out.push_back(body.substr(start, i - start));
                start = ++i;
                continue;
            }
            i = TokenEnd(body, i);
        }
        // No comma follows the last definition, so it is added after the loop.
        out.push_back(body.substr(start));
        return out;
    }
    return std::nullopt;
}

// The literal after DEFAULT at tokens[at]: a quoted text, or a number as the server writes
// it (its sign, digits, point and exponent run together). Empty for NULL or an expression.
std::string DefaultLiteral(const std::vector<Token>& tokens, std::size_t at) {
    if (at >= tokens.size()) {
        return {};
    }
    if (tokens[at].text.front() == '\'') {
        // A literal with something directly attached to it is not a plain literal and gives an
        // empty result.
        const bool alone = at + 1 == tokens.size() || !tokens[at + 1].leading.empty();
        return alone ? std::string(tokens[at].text) : std::string();
    }
    std::string number;
    bool digit = false;
    // Joins tokens as long as no blank separates them. A letter other than e or E ends the
    // attempt, so CURRENT_TIMESTAMP and b'0' give an empty result.
    for (std::size_t i = at; i < tokens.size() && (i == at || tokens[i].leading.empty()); ++i) {
        for (char c : tokens[i].text) {
            const bool isDigit = c >= '0' && c <= '9';
            if (!isDigit && c != '.' && c != '-' && c != '+' && c != 'e' && c != 'E') {
                return {};
            }
            digit = digit || isDigit;
        }
        number += tokens[i].text;
    }
    // Signs, points or an E without a digit are no number.
    return digit ? number : std::string();
}

}  // namespace

// Finds the column, steps over its old type and copies the later tokens with their blanks. From
// `A` decimal(10,2) unsigned NOT NULL DEFAULT '0.00' the attributes are " NOT NULL DEFAULT '0.00'"
// and the default literal is '0.00'.
KeptDefinition KeepDefinition(std::string_view createTable, std::string_view column,
                              std::string_view wantedType, bool noBackslashEscapes) {
    auto definitions = Definitions(createTable);
    if (!definitions) {
        return {{}, {}, "its definition couldn't be read"};
    }
    for (std::string_view definition : *definitions) {
        auto tokens = Tokens(definition);
        if (!tokens || tokens->size() < 2) {
            continue;
        }
        const std::string_view name = tokens->front().text;
        // Key and constraint lines start with a plain word such as PRIMARY, so only a quoted first
        // token can name a column.
        if ((name.front() != '`' && name.front() != '"') ||
            !EqualsIgnoringAsciiCase(Unquoted(name), column)) {
            continue;
        }
        // The type: its word, its parentheses, and the words that belong to a number type.
        const std::string_view typeWord = (*tokens)[1].text;
        std::size_t next = 2;
        if (next < tokens->size() && (*tokens)[next].leading.empty() &&
            (*tokens)[next].text.front() == '(') {
            ++next;
        }
        // These words belong to the old type; if they were copied, they would follow the new type,
        // where VARCHAR, for one, does not accept them.
        while (next < tokens->size() &&
               (IsWord((*tokens)[next], "unsigned") || IsWord((*tokens)[next], "signed") ||
                IsWord((*tokens)[next], "zerofill"))) {
            ++next;
        }
        if (EqualsIgnoringAsciiCase(typeWord, "enum") || EqualsIgnoringAsciiCase(typeWord, "set")) {
            return {{}, {}, "values of an ENUM or SET column can't be checked"};
        }
        const bool keepCharacterSet = TextType(wantedType);
        std::string kept;
        std::string defaultLiteral;
        for (std::size_t i = next; i < tokens->size(); ++i) {
            const Token& t = (*tokens)[i];
            // The literal is only noted here; DEFAULT and its value are still copied into kept
            // below.
            if (IsWord(t, "DEFAULT")) {
                defaultLiteral = DefaultLiteral(*tokens, i + 1);
            }
            // AS counts only with a parenthesis after it. The AS of a CAST within a CHECK is
            // hidden in that group's single token.
            if (IsWord(t, "GENERATED") || (IsWord(t, "AS") && i + 1 < tokens->size() &&
                                           (*tokens)[i + 1].text.front() == '(')) {
                return {{}, {}, "it is a generated column"};
            }
            if (!keepCharacterSet && IsWord(t, "CHARACTER") && i + 2 < tokens->size() &&
                IsWord((*tokens)[i + 1], "SET")) {
                // Together with the loop's own step this passes CHARACTER, SET and the name of the
                // set.
                i += 2;
                continue;
            }
            if (!keepCharacterSet && IsWord(t, "COLLATE") && i + 1 < tokens->size()) {
                ++i;
                continue;
            }
            // The first token after the type gets exactly one blank, which separates the
            // attributes from the new type.
            kept += i == next ? std::string_view(" ") : t.leading;
            kept += t.text;
        }
        // With backslash escapes on, the session reads the literals just as the server wrote them,
        // so nothing is rewritten.
        if (!noBackslashEscapes) {
            return {kept, defaultLiteral, {}};
        }
        std::string rewritten;
        std::string rewrittenDefault;
        if (!WithoutBackslashEscapes(kept, rewritten) ||
            !WithoutBackslashEscapes(defaultLiteral, rewrittenDefault)) {
            return {{}, {}, "its definition can't be written under NO_BACKSLASH_ESCAPES"};
        }
        return {rewritten, rewrittenDefault, {}};
    }
    return {{}, {}, "its definition couldn't be found"};
}

// Runs two queries, each on a handle of its own, and gives up at the first that yields no value.
// SHOW CREATE TABLE returns the table's name in column 1 and the statement in column 2.
std::optional<KeptDefinition> ReadKeptDefinition(std::string_view table, std::string_view column,
                                                 std::string_view wantedType, CheckRun& run) {
    auto query = [&](const std::string& sql, SQLUSMALLINT number) -> std::optional<std::string> {
        db::StatementHandle statement;
        if (!run.Allocate(statement)) {
            return std::nullopt;
        }
        // SQLExecDirect takes a pointer to non-const text, hence the copy; its terminating null is
        // what SQL_NTS relies on.
        std::string text = sql;
        if (!db::Succeeded(
                SQLExecDirect(statement.get(), reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS))) {
            run.ShowFailure(statement.get(), sql);
            return std::nullopt;
        }
        std::optional<std::string> value;
        if (db::Succeeded(SQLFetch(statement.get()))) {
            CatalogueText t = ReadCatalogueText(statement.get(), number, 4096);
            // A value cut short could lack the column or part of its attributes, so it counts as
            // not read.
            if (t.whole && !t.null) {
                value = t.text;
            }
        }
        SQLCloseCursor(statement.get());
        return value;
    };
    // The table as the unquoted MODIFY names it; a catalogue name is a plain word.
    auto createTable = query(Format("show create table %s", {table}), 2);
    if (!createTable) {
        return std::nullopt;
    }
    auto mode = query("select @@SESSION.sql_mode", 1);
    if (!mode) {
        return std::nullopt;
    }
    bool noBackslashEscapes = false;
    // sql_mode is a list separated by commas, so the name, 20 characters long, is looked for at
    // each position. A shorter or empty mode leaves the flag false.
    for (std::size_t i = 0; i + 20 <= mode->size(); ++i) {
        noBackslashEscapes =
            noBackslashEscapes ||
            EqualsIgnoringAsciiCase(std::string_view(*mode).substr(i, 20), "NO_BACKSLASH_ESCAPES");
    }
    return KeepDefinition(*createTable, column, wantedType, noBackslashEscapes);
}

}  // namespace zaq::dbcheck
