// An ODBC driver for tests that stands in for a DBMS no server of which runs here (Oracle,
// SQL Server, Access). It loads the SQLite driver and passes every call on to it, handles and
// all, so the catalogue functions answer from a real SQLite database. Of the data source's
// keys in odbc.ini it reads:
//   DbmsName   the SQL_DBMS_NAME it answers ("Oracle", "Microsoft SQL Server", "ACCESS")
//   QuoteChar  its SQL_IDENTIFIER_QUOTE_CHAR
//   Schema     the TABLE_SCHEM of the catalogue rows, where SQLite has none (as read with
//              SQLGetData, which the check uses; not in columns bound with SQLBindCol)
//   Record     a file that gets every statement text the driver is given, one a line
// Statements that change the structure (ALTER, CREATE, DROP) are spoken in the other DBMS's
// dialect, which SQLite cannot run: they are recorded and answered with success, and the
// SQLite database stays as it was. Every other statement runs on SQLite.
// The SQLite driver is the one found when the project was configured, or the file
// ZAQ_FOREIGN_DBMS_TARGET names.

#include <dlfcn.h>
#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace {

// Loads the SQLite driver once and keeps its handle for the life of the process. The static
// initialiser runs on the first call, even when several threads arrive together. The handle is
// never closed, because every entry point caches function pointers into that library.
void* Target() {
    static void* const target = [] {
        const char* path = std::getenv("ZAQ_FOREIGN_DBMS_TARGET");
        // A variable that is set but empty counts as unset, so the configured driver is used.
        if (path == nullptr || *path == '\0') {
            path = ZAQ_SQLITE_ODBC_DRIVER;
        }
        // RTLD_LOCAL keeps the SQLite driver's symbols out of the global scope, since they have
        // the same names as the functions defined here. RTLD_NOW makes an unresolved symbol fail
        // at this point, where it is reported, and not in some later call.
        void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            std::fprintf(stderr, "foreign-DBMS test driver: cannot load %s: %s\n", path, dlerror());
        }
        // A failed load is remembered as null and not tried again. Real then yields null for every
        // name and the entry points that need SQLite answer SQL_ERROR.
        return handle;
    }();
    return target;
}

// Finds a function of the SQLite driver by name, as the pointer type the caller asks for; null
// when the library or the symbol is missing. Callers keep the result in a static, so each name is
// looked up once, and they must test it for null before the call.
template <typename Function>
Function Real(const char* name) {
    void* target = Target();
    // The null check matters because glibc takes a null handle as RTLD_DEFAULT and searches the
    // whole process, which could find a function of the same name elsewhere, even the caller
    // itself.
    void* symbol = target != nullptr ? dlsym(target, name) : nullptr;
    Function function = nullptr;
    static_assert(sizeof function == sizeof symbol);
    // dlsym returns an object pointer, so its bytes are copied into the function pointer instead
    // of being cast. The assertion above ensures both have the same size.
    std::memcpy(&function, &symbol, sizeof function);
    return function;
}

// The odbc.ini keys of one connection, read once when it opens. An empty member means that nothing
// is replaced, or recorded, for that key and SQLite's own answer stands.
struct DataSource {
    std::string dbmsName;
    std::string quoteChar;
    std::string schema;
    std::string record;
};

// What is known of one statement handle. The two flags describe its latest use and are never both
// true: SetCatalogue clears pretended, and Given clears catalogue.
struct Statement {
    SQLHDBC connection = SQL_NULL_HDBC;
    // The open result is a catalogue function's, whose column 2 is TABLE_SCHEM.
    bool catalogue = false;
    // A prepared statement that is only pretended.
    bool pretended = false;
};

// Guards both maps and the appending to record files. It is not recursive, and SourceOf and
// SourceOfStatement lock it themselves, so they must be called without it. It is also released
// before any call into the SQLite driver.
std::mutex g_mutex;
// Both maps are keyed by the SQLite driver's own handles, which reach the caller unchanged, so no
// translation is needed on the way in.
std::map<SQLHDBC, DataSource> g_sources;
std::map<SQLHSTMT, Statement> g_statements;

// Turns an ODBC text argument into a string. SQL_NTS means read up to the terminating zero, any
// other negative length counts as 0, and a null pointer gives an empty string. "DROP TABLE t" with
// length 4 gives "DROP".
std::string Text(const SQLCHAR* text, SQLINTEGER length) {
    if (text == nullptr) {
        return {};
    }
    const char* chars = reinterpret_cast<const char*>(text);
    return length == SQL_NTS
               ? std::string(chars)
               : std::string(chars, static_cast<std::size_t>(length < 0 ? 0 : length));
}

// Reads one key of the data source's section through the ODBC installer library. A missing key
// gives the empty default; the buffer has room for 1023 characters and the terminator.
std::string Key(const std::string& dsn, const char* key) {
    char value[1024] = {};
    SQLGetPrivateProfileString(dsn.c_str(), key, "", value, sizeof value, "odbc.ini");
    return value;
}

// Stores the settings of a connection that has just been opened, replacing those of an earlier use
// of the handle. The ini file is read before the lock is taken, so other threads do not wait for
// it.
void Connected(SQLHDBC connection, const std::string& dsn) {
    // The values must stand in the order of DataSource's members. All four are strings, so a
    // swapped pair would still compile.
    DataSource source{Key(dsn, "DbmsName"), Key(dsn, "QuoteChar"), Key(dsn, "Schema"),
                      Key(dsn, "Record")};
    std::lock_guard lock(g_mutex);
    g_sources[connection] = std::move(source);
}

// The value of DSN= in a connection string.
std::string DsnOf(const std::string& connectionString) {
    // Walks the parts between semicolons and returns the first DSN value, whatever the case of the
    // keyword. In "UID=x;dsn=Orders;" the first part ends at 5, the search goes on at 6, and
    // "dsn=Orders" yields "Orders".
    std::size_t at = 0;
    while (at < connectionString.size()) {
        std::size_t end = connectionString.find(';', at);
        if (end == std::string::npos) {
            end = connectionString.size();
        }
        const std::string pair = connectionString.substr(at, end - at);
        // More than four characters means that indexes 0 to 3 exist and that a value follows the
        // equals sign; a bare "DSN=" is passed over.
        if (pair.size() > 4 && (pair[0] == 'D' || pair[0] == 'd') &&
            (pair[1] == 'S' || pair[1] == 's') && (pair[2] == 'N' || pair[2] == 'n') &&
            pair[3] == '=') {
            return pair.substr(4);
        }
        at = end + 1;
    }
    return {};
}

// Returns a copy, so the caller can use it after the lock is released, even if another thread
// disconnects meanwhile. An unknown connection gives empty settings, which leave SQLite's answers
// alone.
DataSource SourceOf(SQLHDBC connection) {
    std::lock_guard lock(g_mutex);
    auto it = g_sources.find(connection);
    return it == g_sources.end() ? DataSource{} : it->second;
}

// Goes from statement to connection to settings. The inner block releases the mutex before
// SourceOf locks it again; holding it across that call would deadlock. A statement that is not in
// the map ends up with empty settings.
DataSource SourceOfStatement(SQLHSTMT statement) {
    SQLHDBC connection = SQL_NULL_HDBC;
    {
        std::lock_guard lock(g_mutex);
        auto it = g_statements.find(statement);
        if (it != g_statements.end()) {
            connection = it->second.connection;
        }
    }
    return SourceOf(connection);
}

// Notes whether the statement's open result comes from a catalogue function. Clearing pretended as
// well stops an earlier prepared ALTER on the same handle from affecting what follows. Unknown
// handles are ignored.
void SetCatalogue(SQLHSTMT statement, bool catalogue) {
    std::lock_guard lock(g_mutex);
    auto it = g_statements.find(statement);
    if (it != g_statements.end()) {
        it->second.catalogue = catalogue;
        it->second.pretended = false;
    }
}

// Drops what is stored for a handle about to go away. Environments and descriptors are not
// tracked, so their types fall through without effect.
void Forget(SQLSMALLINT type, SQLHANDLE handle) {
    std::lock_guard lock(g_mutex);
    if (type == SQL_HANDLE_STMT) {
        g_statements.erase(handle);
    } else if (type == SQL_HANDLE_DBC) {
        g_sources.erase(handle);
    }
}

// Registers a new statement with both flags false. Assigning, not inserting, matters because a
// driver may hand out a handle value again, and the flags of its former owner must not survive.
void Allocated(SQLHDBC connection, SQLHSTMT statement) {
    std::lock_guard lock(g_mutex);
    g_statements[statement] = Statement{connection};
}

// Decides by the first word alone, after leading white space and without regard to case. "  Create
// TABLE t" gives "create" and true; "SELECT 1" gives "select" and false. Empty text, or text that
// starts with something other than a letter, such as a comment, gives false and so goes to SQLite.
bool ChangesStructure(std::string_view sql) {
    std::size_t at = sql.find_first_not_of(" \t\r\n");
    if (at == std::string_view::npos) {
        return false;
    }
    std::string word;
    for (; at < sql.size() &&
           ((sql[at] >= 'a' && sql[at] <= 'z') || (sql[at] >= 'A' && sql[at] <= 'Z'));
         ++at) {
        // Setting bit 0x20 makes an ASCII capital small ('A' 0x41 becomes 'a' 0x61) and leaves
        // small letters as they are. This holds because the loop admits only ASCII letters.
        word += static_cast<char>(sql[at] | 0x20);
    }
    return word == "alter" || word == "create" || word == "drop";
}

// Records the statement; true when it is only to be pretended.
bool Given(SQLHSTMT statement, const std::string& sql) {
    // Fetched before the lock below is taken, since the lookup locks the same mutex.
    const DataSource source = SourceOfStatement(statement);
    if (!source.record.empty()) {
        // The lock keeps statements of different threads from mixing in the file. Opening for
        // append and closing each time means a test can read the text as soon as the call returns.
        // If the file cannot be opened, the statement goes on unrecorded.
        std::lock_guard lock(g_mutex);
        if (FILE* out = std::fopen(source.record.c_str(), "a")) {
            std::fprintf(out, "%s\n", sql.c_str());
            std::fclose(out);
        }
    }
    // Decided after recording, so pretended statements appear in the file too. Only SQLExecDirect
    // and SQLPrepare come through here: a statement prepared once and executed three times is
    // recorded once.
    const bool pretended = ChangesStructure(sql);
    std::lock_guard lock(g_mutex);
    auto it = g_statements.find(statement);
    if (it != g_statements.end()) {
        // The handle no longer stands for a catalogue result, so column 2 of an ordinary SELECT is
        // left as SQLite returns it.
        it->second.catalogue = false;
        it->second.pretended = pretended;
    }
    return pretended;
}

// Returns a text by the ODBC rules: length receives the full size, the buffer as much as fits with
// a terminating zero. "Oracle" into a buffer of 4 gives room 3, the text "Ora", length 6 and
// SQL_SUCCESS_WITH_INFO, which tells the caller that it was cut.
SQLRETURN AnswerText(const std::string& text, SQLPOINTER value, SQLSMALLINT bufferLength,
                     SQLSMALLINT* length) {
    if (length != nullptr) {
        *length = static_cast<SQLSMALLINT>(text.size());
    }
    // Without a buffer the caller only asks for the length. Leaving here also keeps a size of 0
    // from wrapping round when 1 is subtracted for the terminator.
    if (value == nullptr || bufferLength <= 0) {
        return SQL_SUCCESS;
    }
    const std::size_t room = static_cast<std::size_t>(bufferLength) - 1;
    const std::size_t n = text.size() < room ? text.size() : room;
    std::memcpy(value, text.data(), n);
    static_cast<char*>(value)[n] = '\0';
    return n < text.size() ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

}  // namespace

// Every entry point the SQLite driver offers, so the driver manager finds the same set here.
#define ZAQ_FORWARD(name, params, args)                                         \
    SQLRETURN SQL_API name params {                                             \
        static const auto real = Real<decltype(&name)>(#name);                  \
        return real != nullptr ? real args : static_cast<SQLRETURN>(SQL_ERROR); \
    }

extern "C" {

// Calls that need no bookkeeping go straight through. The macro takes both the symbol name and the
// pointer type from the function's own name, so the two cannot disagree. A function that must read
// or change g_sources or g_statements is written out further down instead.
ZAQ_FORWARD(SQLAllocEnv, (SQLHENV * env), (env))
ZAQ_FORWARD(SQLBindCol,
            (SQLHSTMT s, SQLUSMALLINT c, SQLSMALLINT t, SQLPOINTER v, SQLLEN n, SQLLEN* i),
            (s, c, t, v, n, i))
ZAQ_FORWARD(SQLBindParam,
            (SQLHSTMT s, SQLUSMALLINT p, SQLSMALLINT vt, SQLSMALLINT pt, SQLULEN l, SQLSMALLINT sc,
             SQLPOINTER v, SQLLEN* i),
            (s, p, vt, pt, l, sc, v, i))
ZAQ_FORWARD(SQLBindParameter,
            (SQLHSTMT s, SQLUSMALLINT p, SQLSMALLINT io, SQLSMALLINT ct, SQLSMALLINT st, SQLULEN d,
             SQLSMALLINT sc, SQLPOINTER v, SQLLEN m, SQLLEN* i),
            (s, p, io, ct, st, d, sc, v, m, i))
ZAQ_FORWARD(SQLBrowseConnect,
            (SQLHDBC d, SQLCHAR* in, SQLSMALLINT inLength, SQLCHAR* out, SQLSMALLINT outMax,
             SQLSMALLINT* outLength),
            (d, in, inLength, out, outMax, outLength))
ZAQ_FORWARD(SQLBulkOperations, (SQLHSTMT s, SQLSMALLINT o), (s, o))
ZAQ_FORWARD(SQLCancel, (SQLHSTMT s), (s))
ZAQ_FORWARD(SQLCloseCursor, (SQLHSTMT s), (s))
ZAQ_FORWARD(SQLColAttribute,
            (SQLHSTMT s, SQLUSMALLINT c, SQLUSMALLINT f, SQLPOINTER v, SQLSMALLINT n,
             SQLSMALLINT* l, SQLLEN* num),
            (s, c, f, v, n, l, num))
ZAQ_FORWARD(SQLColAttributes,
            (SQLHSTMT s, SQLUSMALLINT c, SQLUSMALLINT f, SQLPOINTER v, SQLSMALLINT n,
             SQLSMALLINT* l, SQLLEN* num),
            (s, c, f, v, n, l, num))
ZAQ_FORWARD(SQLColumnPrivileges,
            (SQLHSTMT s, SQLCHAR* c, SQLSMALLINT cl, SQLCHAR* sc, SQLSMALLINT scl, SQLCHAR* t,
             SQLSMALLINT tl, SQLCHAR* col, SQLSMALLINT coll),
            (s, c, cl, sc, scl, t, tl, col, coll))
ZAQ_FORWARD(SQLCopyDesc, (SQLHDESC from, SQLHDESC to), (from, to))
ZAQ_FORWARD(SQLDataSources,
            (SQLHENV e, SQLUSMALLINT d, SQLCHAR* n, SQLSMALLINT nm, SQLSMALLINT* nl, SQLCHAR* ds,
             SQLSMALLINT dm, SQLSMALLINT* dl),
            (e, d, n, nm, nl, ds, dm, dl))
ZAQ_FORWARD(SQLDescribeCol,
            (SQLHSTMT s, SQLUSMALLINT c, SQLCHAR* n, SQLSMALLINT nm, SQLSMALLINT* nl,
             SQLSMALLINT* t, SQLULEN* size, SQLSMALLINT* digits, SQLSMALLINT* nullable),
            (s, c, n, nm, nl, t, size, digits, nullable))
ZAQ_FORWARD(SQLDescribeParam,
            (SQLHSTMT s, SQLUSMALLINT p, SQLSMALLINT* t, SQLULEN* size, SQLSMALLINT* digits,
             SQLSMALLINT* nullable),
            (s, p, t, size, digits, nullable))
ZAQ_FORWARD(SQLDrivers,
            (SQLHENV e, SQLUSMALLINT d, SQLCHAR* n, SQLSMALLINT nm, SQLSMALLINT* nl, SQLCHAR* a,
             SQLSMALLINT am, SQLSMALLINT* al),
            (e, d, n, nm, nl, a, am, al))
ZAQ_FORWARD(SQLEndTran, (SQLSMALLINT t, SQLHANDLE h, SQLSMALLINT c), (t, h, c))
ZAQ_FORWARD(SQLError,
            (SQLHENV e, SQLHDBC d, SQLHSTMT s, SQLCHAR* state, SQLINTEGER* native, SQLCHAR* text,
             SQLSMALLINT m, SQLSMALLINT* l),
            (e, d, s, state, native, text, m, l))
ZAQ_FORWARD(SQLExtendedFetch,
            (SQLHSTMT s, SQLUSMALLINT f, SQLLEN r, SQLULEN* n, SQLUSMALLINT* status),
            (s, f, r, n, status))
ZAQ_FORWARD(SQLFetch, (SQLHSTMT s), (s))
ZAQ_FORWARD(SQLFetchScroll, (SQLHSTMT s, SQLSMALLINT o, SQLLEN f), (s, o, f))
ZAQ_FORWARD(SQLForeignKeys,
            (SQLHSTMT s, SQLCHAR* pc, SQLSMALLINT pcl, SQLCHAR* ps, SQLSMALLINT psl, SQLCHAR* pt,
             SQLSMALLINT ptl, SQLCHAR* fc, SQLSMALLINT fcl, SQLCHAR* fs, SQLSMALLINT fsl,
             SQLCHAR* ft, SQLSMALLINT ftl),
            (s, pc, pcl, ps, psl, pt, ptl, fc, fcl, fs, fsl, ft, ftl))
ZAQ_FORWARD(SQLFreeEnv, (SQLHENV e), (e))
ZAQ_FORWARD(SQLGetConnectAttr, (SQLHDBC d, SQLINTEGER a, SQLPOINTER v, SQLINTEGER m, SQLINTEGER* l),
            (d, a, v, m, l))
ZAQ_FORWARD(SQLGetConnectOption, (SQLHDBC d, SQLUSMALLINT o, SQLPOINTER v), (d, o, v))
ZAQ_FORWARD(SQLGetCursorName, (SQLHSTMT s, SQLCHAR* n, SQLSMALLINT m, SQLSMALLINT* l), (s, n, m, l))
ZAQ_FORWARD(SQLGetDescField,
            (SQLHDESC d, SQLSMALLINT r, SQLSMALLINT f, SQLPOINTER v, SQLINTEGER m, SQLINTEGER* l),
            (d, r, f, v, m, l))
ZAQ_FORWARD(SQLGetDescRec,
            (SQLHDESC d, SQLSMALLINT r, SQLCHAR* n, SQLSMALLINT m, SQLSMALLINT* l, SQLSMALLINT* t,
             SQLSMALLINT* st, SQLLEN* len, SQLSMALLINT* p, SQLSMALLINT* sc, SQLSMALLINT* nullable),
            (d, r, n, m, l, t, st, len, p, sc, nullable))
ZAQ_FORWARD(SQLGetDiagField,
            (SQLSMALLINT t, SQLHANDLE h, SQLSMALLINT r, SQLSMALLINT f, SQLPOINTER v, SQLSMALLINT m,
             SQLSMALLINT* l),
            (t, h, r, f, v, m, l))
ZAQ_FORWARD(SQLGetDiagRec,
            (SQLSMALLINT t, SQLHANDLE h, SQLSMALLINT r, SQLCHAR* state, SQLINTEGER* native,
             SQLCHAR* text, SQLSMALLINT m, SQLSMALLINT* l),
            (t, h, r, state, native, text, m, l))
ZAQ_FORWARD(SQLGetEnvAttr, (SQLHENV e, SQLINTEGER a, SQLPOINTER v, SQLINTEGER m, SQLINTEGER* l),
            (e, a, v, m, l))
ZAQ_FORWARD(SQLGetFunctions, (SQLHDBC d, SQLUSMALLINT f, SQLUSMALLINT* supported),
            (d, f, supported))
ZAQ_FORWARD(SQLGetStmtAttr, (SQLHSTMT s, SQLINTEGER a, SQLPOINTER v, SQLINTEGER m, SQLINTEGER* l),
            (s, a, v, m, l))
ZAQ_FORWARD(SQLGetStmtOption, (SQLHSTMT s, SQLUSMALLINT o, SQLPOINTER v), (s, o, v))
ZAQ_FORWARD(SQLGetTypeInfo, (SQLHSTMT s, SQLSMALLINT t), (s, t))
ZAQ_FORWARD(SQLMoreResults, (SQLHSTMT s), (s))
ZAQ_FORWARD(SQLNativeSql,
            (SQLHDBC d, SQLCHAR* in, SQLINTEGER inLength, SQLCHAR* out, SQLINTEGER m,
             SQLINTEGER* l),
            (d, in, inLength, out, m, l))
ZAQ_FORWARD(SQLNumParams, (SQLHSTMT s, SQLSMALLINT* n), (s, n))
ZAQ_FORWARD(SQLNumResultCols, (SQLHSTMT s, SQLSMALLINT* n), (s, n))
ZAQ_FORWARD(SQLParamData, (SQLHSTMT s, SQLPOINTER* v), (s, v))
ZAQ_FORWARD(SQLParamOptions, (SQLHSTMT s, SQLULEN rows, SQLULEN* row), (s, rows, row))
ZAQ_FORWARD(SQLProcedureColumns,
            (SQLHSTMT s, SQLCHAR* c, SQLSMALLINT cl, SQLCHAR* sc, SQLSMALLINT scl, SQLCHAR* p,
             SQLSMALLINT pl, SQLCHAR* col, SQLSMALLINT coll),
            (s, c, cl, sc, scl, p, pl, col, coll))
ZAQ_FORWARD(SQLProcedures,
            (SQLHSTMT s, SQLCHAR* c, SQLSMALLINT cl, SQLCHAR* sc, SQLSMALLINT scl, SQLCHAR* p,
             SQLSMALLINT pl),
            (s, c, cl, sc, scl, p, pl))
ZAQ_FORWARD(SQLPutData, (SQLHSTMT s, SQLPOINTER v, SQLLEN l), (s, v, l))
ZAQ_FORWARD(SQLRowCount, (SQLHSTMT s, SQLLEN* n), (s, n))
ZAQ_FORWARD(SQLSetConnectAttr, (SQLHDBC d, SQLINTEGER a, SQLPOINTER v, SQLINTEGER l), (d, a, v, l))
ZAQ_FORWARD(SQLSetConnectOption, (SQLHDBC d, SQLUSMALLINT o, SQLULEN v), (d, o, v))
ZAQ_FORWARD(SQLSetCursorName, (SQLHSTMT s, SQLCHAR* n, SQLSMALLINT l), (s, n, l))
ZAQ_FORWARD(SQLSetDescField, (SQLHDESC d, SQLSMALLINT r, SQLSMALLINT f, SQLPOINTER v, SQLINTEGER l),
            (d, r, f, v, l))
ZAQ_FORWARD(SQLSetDescRec,
            (SQLHDESC d, SQLSMALLINT r, SQLSMALLINT t, SQLSMALLINT st, SQLLEN len, SQLSMALLINT p,
             SQLSMALLINT sc, SQLPOINTER v, SQLLEN* l, SQLLEN* i),
            (d, r, t, st, len, p, sc, v, l, i))
ZAQ_FORWARD(SQLSetEnvAttr, (SQLHENV e, SQLINTEGER a, SQLPOINTER v, SQLINTEGER l), (e, a, v, l))
ZAQ_FORWARD(SQLSetParam,
            (SQLHSTMT s, SQLUSMALLINT p, SQLSMALLINT vt, SQLSMALLINT pt, SQLULEN l, SQLSMALLINT sc,
             SQLPOINTER v, SQLLEN* i),
            (s, p, vt, pt, l, sc, v, i))
ZAQ_FORWARD(SQLSetPos, (SQLHSTMT s, SQLSETPOSIROW r, SQLUSMALLINT o, SQLUSMALLINT l), (s, r, o, l))
ZAQ_FORWARD(SQLSetScrollOptions, (SQLHSTMT s, SQLUSMALLINT c, SQLLEN k, SQLUSMALLINT r),
            (s, c, k, r))
ZAQ_FORWARD(SQLSetStmtAttr, (SQLHSTMT s, SQLINTEGER a, SQLPOINTER v, SQLINTEGER l), (s, a, v, l))
ZAQ_FORWARD(SQLSetStmtOption, (SQLHSTMT s, SQLUSMALLINT o, SQLULEN v), (s, o, v))
ZAQ_FORWARD(SQLSpecialColumns,
            (SQLHSTMT s, SQLUSMALLINT t, SQLCHAR* c, SQLSMALLINT cl, SQLCHAR* sc, SQLSMALLINT scl,
             SQLCHAR* tb, SQLSMALLINT tbl, SQLUSMALLINT scope, SQLUSMALLINT nullable),
            (s, t, c, cl, sc, scl, tb, tbl, scope, nullable))
ZAQ_FORWARD(SQLTablePrivileges,
            (SQLHSTMT s, SQLCHAR* c, SQLSMALLINT cl, SQLCHAR* sc, SQLSMALLINT scl, SQLCHAR* t,
             SQLSMALLINT tl),
            (s, c, cl, sc, scl, t, tl))
ZAQ_FORWARD(SQLTransact, (SQLHENV e, SQLHDBC d, SQLUSMALLINT c), (e, d, c))

// What the driver keeps track of: which connection a statement belongs to, and which data
// source a connection opened.

SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output) {
    static const auto real = Real<decltype(&SQLAllocHandle)>("SQLAllocHandle");
    if (real == nullptr) {
        return SQL_ERROR;
    }
    const SQLRETURN rc = real(type, input, output);
    // The output handle is valid only after success, and only for a statement is the input handle
    // a connection. New connections are not stored here, since they have no data source until they
    // connect.
    if (SQL_SUCCEEDED(rc) && type == SQL_HANDLE_STMT && output != nullptr) {
        Allocated(input, *output);
    }
    return rc;
}

// Nothing is stored yet: a connection enters g_sources when SQLConnect or SQLDriverConnect
// succeeds.
SQLRETURN SQL_API SQLAllocConnect(SQLHENV env, SQLHDBC* connection) {
    static const auto real = Real<decltype(&SQLAllocConnect)>("SQLAllocConnect");
    return real != nullptr ? real(env, connection) : static_cast<SQLRETURN>(SQL_ERROR);
}

// The older way to allocate a statement. It registers the handle just as SQLAllocHandle does, so
// the later calls work the same whichever one the caller used.
SQLRETURN SQL_API SQLAllocStmt(SQLHDBC connection, SQLHSTMT* statement) {
    static const auto real = Real<decltype(&SQLAllocStmt)>("SQLAllocStmt");
    if (real == nullptr) {
        return SQL_ERROR;
    }
    const SQLRETURN rc = real(connection, statement);
    if (SQL_SUCCEEDED(rc) && statement != nullptr) {
        Allocated(connection, *statement);
    }
    return rc;
}

SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle) {
    static const auto real = Real<decltype(&SQLFreeHandle)>("SQLFreeHandle");
    // Forgotten before the real call: once the handle is free, another thread may be given the
    // same value, and a later erase would remove the new owner's entry.
    Forget(type, handle);
    return real != nullptr ? real(type, handle) : static_cast<SQLRETURN>(SQL_ERROR);
}

SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT statement, SQLUSMALLINT option) {
    static const auto real = Real<decltype(&SQLFreeStmt)>("SQLFreeStmt");
    // Only SQL_DROP frees the handle. Closing the cursor or unbinding leaves it in use, so its
    // entry stays, and a pretended statement can be closed and executed again.
    if (option == SQL_DROP) {
        Forget(SQL_HANDLE_STMT, statement);
    }
    return real != nullptr ? real(statement, option) : static_cast<SQLRETURN>(SQL_ERROR);
}

SQLRETURN SQL_API SQLFreeConnect(SQLHDBC connection) {
    static const auto real = Real<decltype(&SQLFreeConnect)>("SQLFreeConnect");
    // As in SQLFreeHandle, the entry goes before the handle value can be used again.
    Forget(SQL_HANDLE_DBC, connection);
    return real != nullptr ? real(connection) : static_cast<SQLRETURN>(SQL_ERROR);
}

SQLRETURN SQL_API SQLConnect(SQLHDBC connection, SQLCHAR* dsn, SQLSMALLINT dsnLength, SQLCHAR* user,
                             SQLSMALLINT userLength, SQLCHAR* password,
                             SQLSMALLINT passwordLength) {
    static const auto real = Real<decltype(&SQLConnect)>("SQLConnect");
    if (real == nullptr) {
        return SQL_ERROR;
    }
    const SQLRETURN rc =
        real(connection, dsn, dsnLength, user, userLength, password, passwordLength);
    // The settings are stored only for a connection that is really open. Here dsn is the data
    // source name itself, with no string to take apart.
    if (SQL_SUCCEEDED(rc)) {
        Connected(connection, Text(dsn, dsnLength));
    }
    return rc;
}

SQLRETURN SQL_API SQLDriverConnect(SQLHDBC connection, SQLHWND window, SQLCHAR* in,
                                   SQLSMALLINT inLength, SQLCHAR* out, SQLSMALLINT outMax,
                                   SQLSMALLINT* outLength, SQLUSMALLINT completion) {
    static const auto real = Real<decltype(&SQLDriverConnect)>("SQLDriverConnect");
    if (real == nullptr) {
        return SQL_ERROR;
    }
    const SQLRETURN rc = real(connection, window, in, inLength, out, outMax, outLength, completion);
    if (SQL_SUCCEEDED(rc)) {
        // The name is taken from the string passed in, not from the completed one that the driver
        // writes to out.
        Connected(connection, DsnOf(Text(in, inLength)));
    }
    return rc;
}

SQLRETURN SQL_API SQLDisconnect(SQLHDBC connection) {
    static const auto real = Real<decltype(&SQLDisconnect)>("SQLDisconnect");
    // The same handle may connect to another data source later, so the settings end with the
    // connection and not only when the handle is freed.
    Forget(SQL_HANDLE_DBC, connection);
    return real != nullptr ? real(connection) : static_cast<SQLRETURN>(SQL_ERROR);
}

// The other DBMS's name and quote character.

SQLRETURN SQL_API SQLGetInfo(SQLHDBC connection, SQLUSMALLINT info, SQLPOINTER value,
                             SQLSMALLINT bufferLength, SQLSMALLINT* length) {
    static const auto real = Real<decltype(&SQLGetInfo)>("SQLGetInfo");
    // Only two questions are answered from the settings, each only when its key is set; everything
    // else describes SQLite. With DbmsName=Oracle, SQL_DBMS_NAME gives "Oracle" and length 6
    // without asking SQLite.
    const DataSource source = SourceOf(connection);
    if (info == SQL_DBMS_NAME && !source.dbmsName.empty()) {
        return AnswerText(source.dbmsName, value, bufferLength, length);
    }
    if (info == SQL_IDENTIFIER_QUOTE_CHAR && !source.quoteChar.empty()) {
        return AnswerText(source.quoteChar, value, bufferLength, length);
    }
    return real != nullptr ? real(connection, info, value, bufferLength, length)
                           : static_cast<SQLRETURN>(SQL_ERROR);
}

// The statements, recorded.

SQLRETURN SQL_API SQLExecDirect(SQLHSTMT statement, SQLCHAR* text, SQLINTEGER length) {
    static const auto real = Real<decltype(&SQLExecDirect)>("SQLExecDirect");
    // Given comes first, so the text is recorded even if the SQLite driver could not be loaded. A
    // structure change ends here with success and never reaches the database.
    if (Given(statement, Text(text, length))) {
        return SQL_SUCCESS;
    }
    return real != nullptr ? real(statement, text, length) : static_cast<SQLRETURN>(SQL_ERROR);
}

SQLRETURN SQL_API SQLPrepare(SQLHSTMT statement, SQLCHAR* text, SQLINTEGER length) {
    static const auto real = Real<decltype(&SQLPrepare)>("SQLPrepare");
    // A pretended statement is not prepared on SQLite, so SQLExecute must not pass it on either;
    // Given leaves the flag for that on the handle. Preparing a SELECT on the same handle later
    // clears it.
    if (Given(statement, Text(text, length))) {
        return SQL_SUCCESS;
    }
    return real != nullptr ? real(statement, text, length) : static_cast<SQLRETURN>(SQL_ERROR);
}

SQLRETURN SQL_API SQLExecute(SQLHSTMT statement) {
    static const auto real = Real<decltype(&SQLExecute)>("SQLExecute");
    {
        // The lock covers only the look at the flag. It is released before the real call, so a
        // slow query does not hold up other statements.
        std::lock_guard lock(g_mutex);
        auto it = g_statements.find(statement);
        if (it != g_statements.end() && it->second.pretended) {
            return SQL_SUCCESS;
        }
    }
    return real != nullptr ? real(statement) : static_cast<SQLRETURN>(SQL_ERROR);
}

// The catalogue functions, whose rows get the schema of the other DBMS.

SQLRETURN SQL_API SQLColumns(SQLHSTMT s, SQLCHAR* c, SQLSMALLINT cl, SQLCHAR* sc, SQLSMALLINT scl,
                             SQLCHAR* t, SQLSMALLINT tl, SQLCHAR* col, SQLSMALLINT coll) {
    static const auto real = Real<decltype(&SQLColumns)>("SQLColumns");
    // Marks the result so that SQLGetData fills in column 2. The mark stays until the handle is
    // next given a statement text or is freed. The arguments, the schema filter included, go to
    // SQLite unchanged.
    SetCatalogue(s, true);
    return real != nullptr ? real(s, c, cl, sc, scl, t, tl, col, coll)
                           : static_cast<SQLRETURN>(SQL_ERROR);
}

SQLRETURN SQL_API SQLStatistics(SQLHSTMT s, SQLCHAR* c, SQLSMALLINT cl, SQLCHAR* sc,
                                SQLSMALLINT scl, SQLCHAR* t, SQLSMALLINT tl, SQLUSMALLINT unique,
                                SQLUSMALLINT reserved) {
    static const auto real = Real<decltype(&SQLStatistics)>("SQLStatistics");
    // The index rows also have TABLE_SCHEM as column 2, so the same mark serves.
    SetCatalogue(s, true);
    return real != nullptr ? real(s, c, cl, sc, scl, t, tl, unique, reserved)
                           : static_cast<SQLRETURN>(SQL_ERROR);
}

SQLRETURN SQL_API SQLTables(SQLHSTMT s, SQLCHAR* c, SQLSMALLINT cl, SQLCHAR* sc, SQLSMALLINT scl,
                            SQLCHAR* t, SQLSMALLINT tl, SQLCHAR* type, SQLSMALLINT typel) {
    static const auto real = Real<decltype(&SQLTables)>("SQLTables");
    // The mark also ends a pretended prepare on this handle, as in the other catalogue functions.
    SetCatalogue(s, true);
    return real != nullptr ? real(s, c, cl, sc, scl, t, tl, type, typel)
                           : static_cast<SQLRETURN>(SQL_ERROR);
}

SQLRETURN SQL_API SQLPrimaryKeys(SQLHSTMT s, SQLCHAR* c, SQLSMALLINT cl, SQLCHAR* sc,
                                 SQLSMALLINT scl, SQLCHAR* t, SQLSMALLINT tl) {
    static const auto real = Real<decltype(&SQLPrimaryKeys)>("SQLPrimaryKeys");
    // SQLForeignKeys is merely forwarded, but primary-key rows are marked, as their column 2 is
    // TABLE_SCHEM.
    SetCatalogue(s, true);
    return real != nullptr ? real(s, c, cl, sc, scl, t, tl) : static_cast<SQLRETURN>(SQL_ERROR);
}

SQLRETURN SQL_API SQLGetData(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT type,
                             SQLPOINTER value, SQLLEN bufferLength, SQLLEN* indicator) {
    static const auto real = Real<decltype(&SQLGetData)>("SQLGetData");
    if (real == nullptr) {
        return SQL_ERROR;
    }
    // SQLite answers first, so errors, the end of the data and a schema that is not empty are
    // returned untouched. Only column 2 read as characters, with NULL or length 0 in the
    // indicator, is considered for replacement.
    const SQLRETURN rc = real(statement, column, type, value, bufferLength, indicator);
    // SQLite answers an empty text, not NULL.
    if (column != 2 || !SQL_SUCCEEDED(rc) || indicator == nullptr ||
        (*indicator != SQL_NULL_DATA && *indicator != 0) ||
        (type != SQL_C_CHAR && type != SQL_C_DEFAULT)) {
        return rc;
    }
    bool catalogue = false;
    SQLHDBC connection = SQL_NULL_HDBC;
    {
        // Flag and connection are copied under one lock, which must end before SourceOf takes it
        // again.
        std::lock_guard lock(g_mutex);
        auto it = g_statements.find(statement);
        if (it != g_statements.end()) {
            catalogue = it->second.catalogue;
            connection = it->second.connection;
        }
    }
    const DataSource source = SourceOf(connection);
    // The result must come from a marked catalogue function and the data source must set Schema.
    // There must also be a buffer to write to.
    if (!catalogue || source.schema.empty() || value == nullptr || bufferLength <= 0) {
        return rc;
    }
    SQLSMALLINT length = 0;
    // AnswerText takes a 16-bit size, so larger buffers are capped at 32767; 40000 would otherwise
    // become negative and pass for no buffer. With Schema=dbo and a buffer of 256, the value
    // becomes "dbo" and the indicator 3 in place of NULL or 0.
    const SQLRETURN answered =
        AnswerText(source.schema, value,
                   static_cast<SQLSMALLINT>(bufferLength > 32767 ? 32767 : bufferLength), &length);
    *indicator = length;
    // The code from AnswerText is returned, not SQLite's, so that a schema cut to fit is reported
    // as such.
    return answered;
}

}  // extern "C"
