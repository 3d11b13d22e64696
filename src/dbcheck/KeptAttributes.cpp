#include "dbcheck/KeptAttributes.h"

#include <sqlext.h>

#include "db/OdbcHandle.h"
#include "dbcheck/CatalogueText.h"
#include "dbcheck/CheckRun.h"
#include "dbcheck/Format.h"
#include "platform/AsciiCase.h"

namespace zaq::dbcheck {
namespace {

bool Has(std::string_view text, std::string_view word) {
    for (std::size_t i = 0; i + word.size() <= text.size(); ++i) {
        if (EqualsIgnoringAsciiCase(text.substr(i, word.size()), word)) {
            return true;
        }
    }
    return false;
}

// The word after "on update " in EXTRA ("on update current_timestamp(6)").
std::string OnUpdate(std::string_view extra) {
    constexpr std::string_view kOnUpdate = "on update ";
    for (std::size_t i = 0; i + kOnUpdate.size() <= extra.size(); ++i) {
        if (EqualsIgnoringAsciiCase(extra.substr(i, kOnUpdate.size()), kOnUpdate)) {
            std::string_view rest = extra.substr(i + kOnUpdate.size());
            return std::string(rest.substr(0, rest.find(' ')));
        }
    }
    return {};
}

std::string Literal(std::string_view text, bool backslashEscapes) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') {
            out += "''";
        } else if (c == '\\' && backslashEscapes) {
            out += "\\\\";
        } else {
            out += c;
        }
    }
    return out + "'";
}

// Character set and collation names are plain words; anything else is not repeated.
bool PlainWord(const std::optional<std::string>& word) {
    if (!word || word->empty()) {
        return false;
    }
    for (char c : *word) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_')) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string KeptAttributes(const ColumnAttributes& a, bool mariaDb, std::string_view wantedType) {
    const bool backslashEscapes = !Has(a.sqlMode, "NO_BACKSLASH_ESCAPES");
    std::string out;
    if (Has(wantedType, "CHAR") && PlainWord(a.characterSet)) {
        out += " CHARACTER SET " + *a.characterSet;
        if (PlainWord(a.collation)) {
            out += " COLLATE " + *a.collation;
        }
    }
    if (a.notNull) {
        out += " NOT NULL";
    }
    // Only MariaDB spells "no default" as the word NULL; MySQL reports SQL NULL, so its text
    // NULL is a real string default.
    if (a.defaultValue && !(mariaDb && EqualsIgnoringAsciiCase(*a.defaultValue, "NULL"))) {
        if (mariaDb) {
            // MariaDB (10.2.7 on) reports the default as an expression, literals quoted.
            out += " DEFAULT " + *a.defaultValue;
        } else if (Has(a.extra, "DEFAULT_GENERATED")) {
            out += " DEFAULT (" + *a.defaultValue + ")";
        } else {
            out += " DEFAULT " + Literal(*a.defaultValue, backslashEscapes);
        }
    }
    if (Has(a.extra, "auto_increment")) {
        out += " AUTO_INCREMENT";
    }
    if (std::string update = OnUpdate(a.extra); !update.empty()) {
        out += " ON UPDATE " + update;
    }
    if (Has(a.extra, "INVISIBLE")) {
        out += " INVISIBLE";
    }
    if (!a.comment.empty()) {
        out += " COMMENT " + Literal(a.comment, backslashEscapes);
    }
    return out;
}

std::optional<std::string> ReadKeptAttributes(std::string_view table, std::string_view column,
                                              std::string_view wantedType, CheckRun& run) {
    db::StatementHandle statement;
    if (!run.Allocate(statement)) {
        return std::nullopt;
    }
    // Table and column are catalogue names: plain words, fit for a literal as they stand.
    std::string sql = Format(
        "select IS_NULLABLE, COLUMN_DEFAULT, EXTRA, COLUMN_COMMENT, CHARACTER_SET_NAME, "
        "COLLATION_NAME, @@SESSION.sql_mode from information_schema.COLUMNS where "
        "TABLE_SCHEMA = database() and TABLE_NAME = '%s' and COLUMN_NAME = '%s'",
        {table, column});
    if (!db::Succeeded(
            SQLExecDirect(statement.get(), reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS))) {
        run.ShowFailure(statement.get(), sql);
        return std::nullopt;
    }
    ColumnAttributes attributes;
    bool whole = true;
    if (db::Succeeded(SQLFetch(statement.get()))) {
        auto text = [&](SQLUSMALLINT number) {
            CatalogueText t = ReadCatalogueText(statement.get(), number, 256);
            whole = whole && t.whole;
            return t;
        };
        attributes.notNull = EqualsIgnoringAsciiCase(text(1).text, "NO");
        if (CatalogueText d = text(2); !d.null) {
            attributes.defaultValue = d.text;
        }
        attributes.extra = text(3).text;
        attributes.comment = text(4).text;
        if (CatalogueText c = text(5); !c.null) {
            attributes.characterSet = c.text;
        }
        if (CatalogueText c = text(6); !c.null) {
            attributes.collation = c.text;
        }
        attributes.sqlMode = text(7).text;
    }
    SQLCloseCursor(statement.get());
    if (!whole) {
        return std::nullopt;
    }
    return KeptAttributes(attributes, run.MariaDb(), wantedType);
}

}  // namespace zaq::dbcheck
