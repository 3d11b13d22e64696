#include "dbcheck/TableCatalogue.h"

#include <sqlext.h>

#include <algorithm>
#include <cstdint>

#include "db/OdbcHandle.h"
#include "dbcheck/Catalogue.h"
#include "dbcheck/CheckRun.h"
#include "dbcheck/Format.h"
#include "platform/AsciiCase.h"
#include "platform/Decimal.h"

namespace zaq::dbcheck {
namespace {

// Names arrive whole however long; this is only the first piece.
constexpr std::size_t kNamePiece = 256;

std::string ColumnsCall(std::string_view table) {
    return "SQLColumns(" + (table.empty() ? std::string("every table") : std::string(table)) + ")";
}

// A text argument of a catalogue function: null when empty (any).
struct Argument {
    explicit Argument(std::string_view value) : text(value) {}
    SQLCHAR* data() { return text.empty() ? nullptr : reinterpret_cast<SQLCHAR*>(text.data()); }
    SQLSMALLINT length() const { return text.empty() ? 0 : SQL_NTS; }
    std::string text;
};

// SQLColumns for one table, or for every table when table is empty; nullopt when no
// statement could be had or the driver refused.
std::optional<std::vector<ColumnRow>> ReadColumnRows(std::string_view catalog,
                                                     std::string_view schema,
                                                     std::string_view table, CheckRun& run) {
    db::StatementHandle statement;
    if (!run.Allocate(statement)) {
        return std::nullopt;
    }
    Argument c(catalog);
    Argument s(schema);
    Argument t(table);
    run.CountCatalogueCall();
    SQLRETURN rc = SQLColumns(statement.get(), c.data(), c.length(), s.data(), s.length(), t.data(),
                              t.length(), nullptr, 0);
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
std::optional<std::vector<IndexRow>> ReadIndexRows(std::string_view catalog,
                                                   std::string_view schema, std::string_view table,
                                                   CheckRun& run) {
    db::StatementHandle statement;
    if (!run.Allocate(statement)) {
        return std::nullopt;
    }
    Argument c(catalog);
    Argument s(schema);
    Argument t(table);
    run.CountCatalogueCall();
    SQLRETURN rc = SQLStatistics(statement.get(), c.data(), c.length(), s.data(), s.length(),
                                 t.data(), t.length(), SQL_INDEX_ALL, SQL_QUICK);
    if (!db::Succeeded(rc)) {
        run.Refused(statement.get(), "SQLStatistics(" + std::string(table) + ")");
        return std::nullopt;
    }
    std::vector<IndexRow> rows;
    SQLRETURN fetched = SQL_SUCCESS;
    while (db::Succeeded(fetched = SQLFetch(statement.get()))) {
        IndexRow row;
        row.catalog = ReadCatalogueText(statement.get(), 1, kNamePiece);
        row.schema = ReadCatalogueText(statement.get(), 2, kNamePiece);
        row.table = ReadCatalogueText(statement.get(), 3, kNamePiece);
        row.nonUnique = NumberColumn<SQLINTEGER>(statement.get(), 4, SQL_C_SLONG);
        row.index = ReadCatalogueText(statement.get(), 6, kNamePiece);
        row.column = ReadCatalogueText(statement.get(), 9, kNamePiece);
        const CatalogueText filter = ReadCatalogueText(statement.get(), 13, kNamePiece);
        // An index key that is no column, or a filter, makes no index of plain columns.
        row.partial = (!row.index.null && row.column.null && row.column.whole) ||
                      (!filter.null && filter.whole);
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

// The rows of a query, each column read as text; nullopt when no statement could be had or
// the query failed, with the driver's diagnostic left on the handle.
std::optional<std::vector<std::vector<CatalogueText>>> FetchTexts(const std::string& sql,
                                                                  SQLUSMALLINT columns,
                                                                  db::StatementHandle& statement,
                                                                  CheckRun& run) {
    if (!run.Allocate(statement)) {
        return std::nullopt;
    }
    std::string text = sql;
    if (!db::Succeeded(
            SQLExecDirect(statement.get(), reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS))) {
        return std::nullopt;
    }
    std::vector<std::vector<CatalogueText>> rows;
    SQLRETURN fetched = SQL_SUCCESS;
    while (db::Succeeded(fetched = SQLFetch(statement.get()))) {
        std::vector<CatalogueText> row;
        for (SQLUSMALLINT n = 1; n <= columns; ++n) {
            row.push_back(ReadCatalogueText(statement.get(), n, kNamePiece));
        }
        rows.push_back(std::move(row));
    }
    if (fetched == SQL_ERROR) {
        return std::nullopt;
    }
    SQLCloseCursor(statement.get());
    return rows;
}

// A failed query, told as the query named by what: the statement error box and a count when
// boxed, else only as a lost connection needs.
void QueryRefused(SQLHSTMT statement, const std::string& what, bool boxed, CheckRun& run) {
    if (boxed) {
        run.Refused(statement, what);
    } else {
        run.QueryFailed(statement, what);
    }
}

std::optional<std::vector<std::vector<CatalogueText>>> QueryTexts(const std::string& sql,
                                                                  SQLUSMALLINT columns, bool boxed,
                                                                  CheckRun& run) {
    db::StatementHandle statement;
    auto rows = FetchTexts(sql, columns, statement, run);
    if (!rows && statement) {
        QueryRefused(statement.get(), sql, boxed, run);
    }
    return rows;
}

// to_regclass takes the name as a statement would: folded, then looked up along the search
// path. Catalogue names are plain words, fit for a literal.
std::string PostgresPlaceQuery(std::string_view table) {
    return Format(
        "select n.nspname, c.relname, c.oid from pg_catalog.pg_class c join "
        "pg_catalog.pg_namespace n on n.oid = c.relnamespace where c.oid = "
        "pg_catalog.to_regclass('%s')",
        {table});
}

std::string PostgresPartialQuery(const std::string& oid) {
    return "select i.relname from pg_catalog.pg_index x join pg_catalog.pg_class i on i.oid = "
           "x.indexrelid where x.indrelid = " +
           oid + " and (x.indpred is not null or x.indexprs is not null)";
}

bool PlainWord(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '_';
    });
}

bool SameName(std::string_view a, std::string_view b, bool exactCase) {
    return exactCase ? a == b : EqualsIgnoringAsciiCase(a, b);
}

}  // namespace

bool TableCatalogue::Place::Holds(const CatalogueText& rowCatalog, const CatalogueText& rowSchema,
                                  const CatalogueText& rowTable) const {
    if (!rowTable.whole || rowTable.null || !SameName(rowTable.text, name, exactCase)) {
        return false;
    }
    // A driver that names no catalogue or schema for a row leaves it to the table name.
    if (!catalog.empty() && !rowCatalog.null &&
        (!rowCatalog.whole || !SameName(rowCatalog.text, catalog, exactCase))) {
        return false;
    }
    if (!schema.empty() && !rowSchema.null && (!rowSchema.whole || rowSchema.text != schema)) {
        return false;
    }
    return true;
}

std::optional<TableCatalogue::Place> TableCatalogue::Resolve(std::string_view table, bool boxed,
                                                             CheckRun& run) {
    const std::string key = FoldedAscii(table);
    if (auto it = m_places.find(key); it != m_places.end()) {
        return it->second;
    }
    Place place;
    place.name = std::string(table);
    switch (run.Type()) {
        case DatabaseType::Postgres: {
            if (!m_postgresTablesRead) {
                bool lost = false;
                ReadPostgresTables(table, boxed, lost, run);
                if (lost) {
                    return std::nullopt;
                }
                if (auto it = m_places.find(key); it != m_places.end()) {
                    return it->second;
                }
            }
            auto rows = QueryTexts(PostgresPlaceQuery(table), 3, boxed, run);
            if (!rows) {
                return std::nullopt;
            }
            place.asked = true;
            place.exactCase = true;
            place.exists = !rows->empty();
            if (place.exists) {
                const auto& row = rows->front();
                place.schema = row[0].text;
                place.name = row[1].text;
                place.oid = row[2].text;
            }
            break;
        }
        case DatabaseType::MySql: {
            if (!m_mySqlDatabase) {
                auto rows =
                    QueryTexts("select database(), @@lower_case_table_names", 2, boxed, run);
                if (!rows) {
                    return std::nullopt;
                }
                std::pair<std::string, int> facts{"", 0};
                if (!rows->empty()) {
                    facts.first = (*rows)[0][0].text;
                    facts.second =
                        static_cast<int>(ParseDigits<std::uint8_t>((*rows)[0][1].text).value_or(0));
                }
                m_mySqlDatabase = facts;
            }
            place.asked = true;
            place.catalog = m_mySqlDatabase->first;
            // 0: kept and compared as given; 1: kept in lower case; 2: kept as given and
            // compared ignoring case.
            place.exactCase = m_mySqlDatabase->second == 0;
            if (m_mySqlDatabase->second == 1) {
                place.name = FoldedAscii(table);
            }
            break;
        }
        case DatabaseType::Access:
        case DatabaseType::MsSql:
        case DatabaseType::Oracle:
        case DatabaseType::Undefined:
            break;
    }
    m_places[key] = place;
    return place;
}

bool TableCatalogue::ReadAllColumns(std::string_view schema, CheckRun& run) {
    m_allColumnsTried = true;
    m_allColumnsSchema = std::string(schema);
    auto rows = ReadColumnRows({}, schema, {}, run);
    if (!rows) {
        return false;
    }
    m_allColumnsRead = true;
    m_allColumns = std::move(*rows);
    return true;
}

std::optional<std::vector<ColumnRow>> TableCatalogue::Columns(std::string_view table,
                                                              CheckRun& run) {
    const std::string key = FoldedAscii(table);
    if (auto it = m_columns.find(key); it != m_columns.end()) {
        return it->second;
    }
    const auto place = Resolve(table, false, run);
    if (!place) {
        return std::nullopt;
    }
    if (!place->exists) {
        return m_columns[key];
    }
    auto own = [&](const std::vector<ColumnRow>& rows) {
        std::vector<ColumnRow> out;
        for (const ColumnRow& row : rows) {
            if (place->Holds(row.catalog, row.schema, row.table)) {
                out.push_back(row);
            }
        }
        return out;
    };
    // Where the server said where the table is, only that schema: psqlODBC would otherwise
    // list every column of pg_catalog and information_schema too, many times the tables' own.
    if (!m_allColumnsTried) {
        ReadAllColumns(place->asked ? place->schema : std::string(), run);
    }
    if (m_allColumnsRead && !m_changedSinceAllColumns.count(key) &&
        (m_allColumnsSchema.empty() || m_allColumnsSchema == place->schema)) {
        std::vector<ColumnRow> rows = own(m_allColumns);
        // Without a table name some drivers (psqlODBC) answer for every schema, not only the
        // one the connection works in: where the server was not asked, a table of the same
        // name elsewhere must not stand for it, and the one-table call names the right one.
        const bool onePlace = std::all_of(rows.begin(), rows.end(), [&](const ColumnRow& row) {
            return row.catalog.text == rows.front().catalog.text &&
                   row.schema.text == rows.front().schema.text;
        });
        if (place->asked || onePlace) {
            m_columns[key] = rows;
            return rows;
        }
    }
    auto rows = place->asked ? ReadColumnRows(place->catalog, place->schema, place->name, run)
                             : ReadColumnRows({}, {}, table, run);
    if (!rows) {
        return std::nullopt;
    }
    // A table name is a search pattern ("_" matches any character): only the table itself.
    m_columns[key] = own(*rows);
    return m_columns[key];
}

std::optional<std::vector<IndexRow>> TableCatalogue::Indexes(std::string_view table,
                                                             CheckRun& run) {
    const std::string key = FoldedAscii(table);
    if (auto it = m_indexes.find(key); it != m_indexes.end()) {
        return it->second;
    }
    const auto place = Resolve(table, true, run);
    if (!place) {
        return std::nullopt;
    }
    if (!place->exists) {
        return m_indexes[key];
    }
    auto rows = place->asked ? ReadIndexRows(place->catalog, place->schema, place->name, run)
                             : ReadIndexRows({}, {}, table, run);
    if (!rows) {
        return std::nullopt;
    }
    if (place->asked) {
        std::erase_if(*rows, [&](const IndexRow& row) {
            return !place->Holds(row.catalog, row.schema, row.table);
        });
    }
    // psqlODBC lists a partial index like any other, and an expression as text.
    if (run.Type() == DatabaseType::Postgres && ParseDigits<std::uint32_t>(place->oid)) {
        std::vector<std::string> partial;
        if (auto it = m_partialIndexes.find(key); it != m_partialIndexes.end()) {
            partial = it->second;
        } else {
            auto read = QueryTexts(PostgresPartialQuery(place->oid), 1, true, run);
            if (!read) {
                return std::nullopt;
            }
            for (const auto& p : *read) {
                partial.push_back(p[0].text);
            }
        }
        for (IndexRow& row : *rows) {
            row.partial =
                row.partial || (!row.index.null && std::find(partial.begin(), partial.end(),
                                                             row.index.text) != partial.end());
        }
    }
    m_indexes[key] = *rows;
    return rows;
}

void TableCatalogue::Changed(std::string_view table) {
    const std::string key = FoldedAscii(table);
    m_columns.erase(key);
    m_indexes.erase(key);
    m_changedSinceAllColumns.insert(key);
    m_partialIndexes.erase(key);
}

void TableCatalogue::ReadPostgresTables(std::string_view table, bool boxed, bool& lost,
                                        CheckRun& run) {
    m_postgresTablesRead = true;
    // Every table the catalogues name, and the one asked for, each once.
    std::vector<std::string> names;
    auto add = [&](std::string_view name) {
        if (PlainWord(name) && std::none_of(names.begin(), names.end(), [&](const std::string& n) {
                return EqualsIgnoringAsciiCase(n, name);
            })) {
            names.emplace_back(name);
        }
    };
    add(table);
    for (const ColumnEntry& entry : ColumnCatalogue()) {
        add(entry.table);
    }
    for (const KnownIndexes& known : KnownIndexCatalogue()) {
        add(known.table);
    }
    for (const IndexEntry& entry : IndexCatalogue()) {
        add(entry.table);
    }
    if (names.empty()) {
        return;
    }
    // The same lookup as one table's, for all of them, with the names of each table's
    // partial and expression indexes: one row per index, or one without when it has none.
    std::string sql = "select v.name, n.nspname, c.relname, c.oid, i.relname from (values ";
    for (std::size_t n = 0; n < names.size(); ++n) {
        sql += (n == 0 ? "('" : ", ('") + names[n] + "')";
    }
    sql +=
        ") as v(name) left join pg_catalog.pg_class c on c.oid = pg_catalog.to_regclass(v.name) "
        "left join pg_catalog.pg_namespace n on n.oid = c.relnamespace left join "
        "pg_catalog.pg_index x on x.indrelid = c.oid and (x.indpred is not null or x.indexprs "
        "is not null) left join pg_catalog.pg_class i on i.oid = x.indexrelid";
    db::StatementHandle statement;
    auto rows = FetchTexts(sql, 5, statement, run);
    if (!rows) {
        // A lost connection fails the one-table query too: it is told as that query would
        // have been. Any other refusal is left to the one-table queries to meet and tell.
        if (statement && db::ConnectionLost(SQL_HANDLE_STMT, statement.get())) {
            lost = true;
            QueryRefused(statement.get(), PostgresPlaceQuery(table), boxed, run);
        }
        return;
    }
    std::map<std::string, Place> places;
    std::map<std::string, std::vector<std::string>> partial;
    for (const auto& row : *rows) {
        const std::string key = FoldedAscii(row[0].text);
        auto [it, made] = places.try_emplace(key);
        Place& place = it->second;
        if (made) {
            place.name = row[0].text;
            place.asked = true;
            place.exactCase = true;
            place.exists = !row[3].null;
            if (place.exists) {
                place.schema = row[1].text;
                place.name = row[2].text;
                place.oid = row[3].text;
            }
        }
        std::vector<std::string>& indexes = partial[key];
        if (!row[4].null) {
            indexes.push_back(row[4].text);
        }
    }
    for (auto& [key, place] : places) {
        m_places.emplace(key, std::move(place));
        if (m_places[key].exists) {
            m_partialIndexes.emplace(key, std::move(partial[key]));
        }
    }
}

}  // namespace zaq::dbcheck
