#include "dbcheck/TableCatalogue.h"

#include <sqlext.h>

#include "db/OdbcHandle.h"
#include "dbcheck/CheckRun.h"
#include "platform/AsciiCase.h"

namespace zaq::dbcheck {
namespace {

// Names arrive whole however long; this is only the first piece.
constexpr std::size_t kNamePiece = 256;

std::string Folded(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        c = FoldAscii(c);
    }
    return out;
}

std::string ColumnsCall(std::string_view table) {
    return "SQLColumns(" + (table.empty() ? std::string("every table") : std::string(table)) + ")";
}

// SQLColumns for one table, or for every table when table is empty; nullopt when no
// statement could be had or the driver refused.
std::optional<std::vector<ColumnRow>> ReadColumnRows(std::string_view table, CheckRun& run) {
    db::StatementHandle statement;
    if (!run.Allocate(statement)) {
        return std::nullopt;
    }
    std::string name(table);
    run.CountCatalogueCall();
    SQLRETURN rc = SQLColumns(statement.get(), nullptr, 0, nullptr, 0,
                              table.empty() ? nullptr : reinterpret_cast<SQLCHAR*>(name.data()),
                              table.empty() ? 0 : SQL_NTS, nullptr, 0);
    if (rc == SQL_ERROR) {
        run.QueryFailed(statement.get(), ColumnsCall(table));
        return std::nullopt;
    }
    std::vector<ColumnRow> rows;
    SQLRETURN fetched = SQL_SUCCESS;
    while (db::Succeeded(fetched = SQLFetch(statement.get()))) {
        ColumnRow row;
        row.catalog = ReadCatalogueText(statement.get(), 1, kNamePiece);
        row.schema = ReadCatalogueText(statement.get(), 2, kNamePiece);
        row.table = ReadCatalogueText(statement.get(), 3, kNamePiece);
        row.column = ReadCatalogueText(statement.get(), 4, kNamePiece);
        row.type.dataType = NumberColumn<SQLSMALLINT>(statement.get(), 5, SQL_C_SSHORT).value_or(0);
        row.type.typeName = ReadCatalogueText(statement.get(), 6, kNamePiece).text;
        if (auto size = NumberColumn<SQLINTEGER>(statement.get(), 7, SQL_C_SLONG)) {
            row.type.columnSize = *size;
        }
        row.type.decimalDigits = NumberColumn<SQLSMALLINT>(statement.get(), 9, SQL_C_SSHORT);
        row.nullable = NumberColumn<SQLSMALLINT>(statement.get(), 11, SQL_C_SSHORT);
        rows.push_back(std::move(row));
    }
    // A result cut short by an error must not pass for the whole table.
    if (fetched == SQL_ERROR) {
        run.QueryFailed(statement.get(), ColumnsCall(table));
        return std::nullopt;
    }
    SQLCloseCursor(statement.get());
    return rows;
}

// Some drivers serve one open result per connection: the cursor and its statement are gone
// before this returns, so the caller may drop and create.
std::optional<std::vector<IndexRow>> ReadIndexRows(std::string_view table, CheckRun& run) {
    db::StatementHandle statement;
    if (!run.Allocate(statement)) {
        return std::nullopt;
    }
    std::string name(table);
    run.CountCatalogueCall();
    SQLRETURN rc =
        SQLStatistics(statement.get(), nullptr, 0, nullptr, 0,
                      reinterpret_cast<SQLCHAR*>(name.data()), SQL_NTS, SQL_INDEX_ALL, SQL_QUICK);
    if (!db::Succeeded(rc)) {
        run.Refused(statement.get(), "SQLStatistics(" + std::string(table) + ")");
        return std::nullopt;
    }
    std::vector<IndexRow> rows;
    SQLRETURN fetched = SQL_SUCCESS;
    while (db::Succeeded(fetched = SQLFetch(statement.get()))) {
        IndexRow row;
        row.schema = ReadCatalogueText(statement.get(), 2, kNamePiece);
        row.nonUnique = NumberColumn<SQLINTEGER>(statement.get(), 4, SQL_C_SLONG);
        row.index = ReadCatalogueText(statement.get(), 6, kNamePiece);
        row.column = ReadCatalogueText(statement.get(), 9, kNamePiece);
        rows.push_back(std::move(row));
    }
    // A result cut short by an error must not pass for the whole table.
    if (fetched == SQL_ERROR) {
        run.Refused(statement.get(), "SQLStatistics(" + std::string(table) + ")");
        return std::nullopt;
    }
    SQLCloseCursor(statement.get());
    return rows;
}

}  // namespace

bool TableCatalogue::ReadAllColumns(CheckRun& run) {
    m_allColumnsTried = true;
    auto rows = ReadColumnRows({}, run);
    if (!rows) {
        return false;
    }
    m_allColumnsRead = true;
    // Without a table name some drivers (psqlODBC) answer for every schema, not only the one
    // the connection works in: a table of the same name elsewhere must not stand for it.
    std::map<std::string, std::pair<std::string, std::string>> placeOf;
    for (ColumnRow& row : *rows) {
        if (!row.table.whole || row.table.null) {
            continue;
        }
        const std::string key = Folded(row.table.text);
        const std::pair place{row.catalog.text, row.schema.text};
        auto [seen, first] = placeOf.emplace(key, place);
        if (!first && seen->second != place) {
            m_elsewhereToo.insert(key);
        }
        m_columns[key].push_back(std::move(row));
    }
    for (const std::string& key : m_elsewhereToo) {
        m_columns.erase(key);
    }
    return true;
}

std::optional<std::vector<ColumnRow>> TableCatalogue::Columns(std::string_view table,
                                                              CheckRun& run) {
    const std::string key = Folded(table);
    if (auto it = m_columns.find(key); it != m_columns.end()) {
        return it->second;
    }
    if (!m_allColumnsTried) {
        // Nothing for the table in the answer about every table: it has no columns.
        if (ReadAllColumns(run) && !m_elsewhereToo.count(key)) {
            return m_columns[key];
        }
    }
    auto rows = ReadColumnRows(table, run);
    if (rows) {
        m_columns[key] = *rows;
    }
    return rows;
}

std::optional<std::vector<IndexRow>> TableCatalogue::Indexes(std::string_view table,
                                                             CheckRun& run) {
    const std::string key = Folded(table);
    if (auto it = m_indexes.find(key); it != m_indexes.end()) {
        return it->second;
    }
    auto rows = ReadIndexRows(table, run);
    if (rows) {
        m_indexes[key] = *rows;
    }
    return rows;
}

void TableCatalogue::Changed(std::string_view table) {
    const std::string key = Folded(table);
    m_columns.erase(key);
    m_indexes.erase(key);
}

}  // namespace zaq::dbcheck
