#include "db/ProcessConnection.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "db/ColumnText.h"
#include "db/ConnectionTimeouts.h"
#include "db/DataSourceConfig.h"
#include "db/DriverText.h"
#include "db/OdbcHandle.h"
#include "db/PrintableName.h"
#include "db/SilentServerWatch.h"
#include "db/WipeText.h"
#include "platform/AsciiCase.h"
#include "platform/Encoding.h"
#include "platform/Platform.h"

namespace zaq::db {
namespace {

constexpr char kConnectedCaption[] = "Подключение к источнику данных!";
constexpr char kFailedCaption[] = "Ошибка при подключении к базе данных";
constexpr char kFailedText[] = "При попытке подключения к базе данных произошла ошибка:\r\n";
constexpr std::size_t kDiagnosticBufferSize = 1024;

// How to open another connection to the same server, and which session on it is ours: what
// a long statement's watch needs to ask the server whether the statement still runs.
struct ConnectionRecipe {
    std::string dataSource;
    std::string user;
    std::string password;
    std::optional<DataSourceDefinition> definition;
    enum class Server { Unknown, Postgres, Mysql } kind = Server::Unknown;
    std::string session;                     // the server's id of our session; empty until asked
    std::optional<sockaddr_storage> server;  // where our connection's server listens

    ConnectionRecipe() = default;
    ConnectionRecipe(const ConnectionRecipe&) = default;
    ConnectionRecipe& operator=(const ConnectionRecipe&) = default;
    // Every copy holds the password (the watch's question carries one, and each asking
    // another): none outlives its use.
    ~ConnectionRecipe() { WipeText(password); }

    void Clear() {
        WipeText(password);
        *this = ConnectionRecipe{};
    }
};

struct ProcessHandles {
    EnvironmentHandle environment;
    ConnectionHandle connection;
    SilentServerWatch watch;
    ConnectionRecipe recipe;

    ~ProcessHandles() { Release(); }

    void Release() {
        watch.Stop();
        if (connection) {
            SQLDisconnect(connection.get());
        }
        connection.reset();
        environment.reset();
        recipe.Clear();
    }
};

ProcessHandles& Handles() {
    static ProcessHandles handles;
    return handles;
}

void ShowConnectionError(SQLHDBC connection, const std::string& passwordUtf8,
                         const std::string& passwordCp1251) {
    std::string raw = FirstDiagnosticMessage(SQL_HANDLE_DBC, connection);
    MaskPassword(raw, passwordCp1251);
    std::string message = DriverTextToUtf8(raw, kDiagnosticBufferSize);
    MaskPassword(message, passwordUtf8);
    ShowMessage(kFailedText + message, kFailedCaption, MessageIcon::Error, MessageButtons::Ok,
                MessageOwner::None);
}

// One line of the table list: the whole name, escaped where it holds control characters.
std::string TableLine(SQLHSTMT statement, std::size_t pieceSize) {
    Result<std::optional<std::string>> name = ReadTextColumn(statement, 3, pieceSize);
    if (!name) {
        return "\t[имя таблицы не прочитано: " +
               PrintableName(DriverTextToUtf8(name.error().message)) + "]\r\n";
    }
    return "\t" + PrintableName(DriverTextToUtf8(name->value_or(""))) + "\r\n";
}

void ShowConnectionReport(SQLHDBC connection, const std::string& dataSource,
                          const std::string& user) {
    std::string text = "Успешное подключение к DSN: " + PrintableName(dataSource) + "\t\r\n" +
                       "Пользователь: " + PrintableName(user) + "\r\n\r\n";

    StatementHandle statement;
    if (statement.allocate(connection) == SQL_ERROR) {
        return;
    }
    const std::size_t pieceSize = NamePieceSize(connection);
    SQLCHAR tableType[] = "'TABLE'";
    SQLRETURN rc =
        SQLTables(statement.get(), nullptr, 0, nullptr, 0, nullptr, 0, tableType, SQL_NTS);
    if (rc != SQL_ERROR) {
        std::string tables;
        int count = 0;
        while (Succeeded(SQLFetch(statement.get()))) {
            tables += TableLine(statement.get(), pieceSize);
            ++count;
        }
        char countLine[64];
        std::snprintf(countLine, sizeof countLine, "Количество таблиц: %d\r\n", count);
        text += countLine;
        text += tables;
    }
    SQLCloseCursor(statement.get());
    statement.reset();

    ShowMessage(std::move(text), kConnectedCaption, MessageIcon::Information, MessageButtons::Ok,
                MessageOwner::None);
}

bool IsDataSourceNotFound(SQLHDBC connection) {
    SQLCHAR state[6] = {};
    SQLSMALLINT length = 0;
    SQLRETURN rc =
        SQLGetDiagRec(SQL_HANDLE_DBC, connection, 1, state, nullptr, nullptr, 0, &length);
    return rc != SQL_ERROR && rc != SQL_INVALID_HANDLE && rc != SQL_NO_DATA &&
           std::string_view(reinterpret_cast<const char*>(state)) == "IM002";
}

// A data source's driver that takes its timeouts only from the connection string gets them
// there; every other one is connected with SQLConnect.
SQLRETURN ConnectToDataSource(SQLHDBC connection, const Result<DataSourceDefinition>& definition,
                              std::string& dataSource, std::string& user, std::string& password) {
    std::vector<DataSourceAttribute> keywords;
    if (definition) {
        keywords = TimeoutKeywords(*definition);
    }
    if (!keywords.empty()) {
        return DataSourceConnect(connection, dataSource, user, password, keywords);
    }
    return SQLConnect(connection, reinterpret_cast<SQLCHAR*>(dataSource.data()), SQL_NTS,
                      reinterpret_cast<SQLCHAR*>(user.data()), SQL_NTS,
                      reinterpret_cast<SQLCHAR*>(password.data()), SQL_NTS);
}

// The first column of the only row of a query, as text; nullopt when it was refused.
std::optional<std::string> QueryText(SQLHDBC connection, std::string sql) {
    StatementHandle statement;
    if (statement.allocate(connection) == SQL_ERROR ||
        !Succeeded(
            SQLExecDirect(statement.get(), reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS))) {
        return std::nullopt;
    }
    std::optional<std::string> text;
    if (Succeeded(SQLFetch(statement.get()))) {
        Result<std::optional<std::string>> value = ReadTextColumn(statement.get(), 1, 256);
        text = value ? value->value_or("") : std::string();
    } else {
        text = std::string();
    }
    SQLCloseCursor(statement.get());
    return text;
}

ConnectionRecipe::Server ServerOf(SQLHDBC connection) {
    SQLCHAR name[128] = {};
    SQLSMALLINT length = 0;
    if (!Succeeded(SQLGetInfo(connection, SQL_DBMS_NAME, name, sizeof name, &length))) {
        return ConnectionRecipe::Server::Unknown;
    }
    const std::string folded = FoldedAscii(reinterpret_cast<const char*>(name));
    if (folded.find("postgres") != std::string::npos) {
        return ConnectionRecipe::Server::Postgres;
    }
    if (folded.find("mysql") != std::string::npos || folded.find("mariadb") != std::string::npos) {
        return ConnectionRecipe::Server::Mysql;
    }
    return ConnectionRecipe::Server::Unknown;
}

// How long the question "does our statement still run?" may go unanswered on a connection
// that did open: a server that takes so long over it has stopped working.
constexpr std::chrono::milliseconds kProbeAnswerLimit{5000};
// A refusal of the login that comes well within the login timeout came from the server.
std::chrono::milliseconds PromptRefusal() {
    return std::chrono::milliseconds{CurrentConnectionLimits().loginSeconds * 1000 / 2};
}

// Asked on the watch's thread while the process connection waits for a long statement: a
// connection of its own to the same server, which must answer within the login and probe
// limits and report our session still at work on a statement.
bool StatementStillRunning(ConnectionRecipe recipe) {
    EnvironmentHandle environment;
    ConnectionHandle connection;
    if (!AllocateOdbc3Environment(environment) ||
        connection.allocate(environment.get()) == SQL_ERROR) {
        // Nothing said the server stopped.
        return true;
    }
    SetLoginTimeouts(connection.get());
    const SilentServerWatch::Sockets before = SilentServerWatch::OpenSockets();
    const auto loggingIn = std::chrono::steady_clock::now();
    const SQLRETURN rc =
        recipe.definition
            ? DriverConnect(connection.get(), *recipe.definition, recipe.user, recipe.password)
            : SQLConnect(connection.get(), reinterpret_cast<SQLCHAR*>(recipe.dataSource.data()),
                         SQL_NTS, reinterpret_cast<SQLCHAR*>(recipe.user.data()), SQL_NTS,
                         reinterpret_cast<SQLCHAR*>(recipe.password.data()), SQL_NTS);
    WipeText(recipe.password);
    if (!Succeeded(rc)) {
        // A login refused at once (the database takes no more connections, the user may
        // open no more sessions) is the word of a server at work, as long as it still
        // listens where our connection went: nothing here says our statement stopped. One
        // that goes unanswered for its time, or finds no server, is given up.
        const std::chrono::milliseconds prompt = PromptRefusal();
        return std::chrono::steady_clock::now() - loggingIn < prompt && recipe.server &&
               SilentServerWatch::Listens(*recipe.server, prompt);
    }
    bool running = false;
    {
        SilentServerWatch watch;
        watch.Start(before, kProbeAnswerLimit);
        if (recipe.kind == ConnectionRecipe::Server::Postgres) {
            running =
                QueryText(connection.get(), "select state from pg_stat_activity where pid = " +
                                                recipe.session) == "active";
        } else {
            // "Query", or "Execute" for a prepared statement; an idle session "Sleep"s.
            const std::optional<std::string> command = QueryText(
                connection.get(),
                "select COMMAND from information_schema.PROCESSLIST where ID = " + recipe.session);
            running = command && !command->empty() && *command != "Sleep";
        }
    }
    SQLDisconnect(connection.get());
    return running;
}

}  // namespace

bool Connect(const ConnectionValues& values, bool report) {
    std::string dataSource = Cp1251ToUtf8(values.dataSource);
    std::string user = Cp1251ToUtf8(values.user);
    const std::string& passwordCp1251 = values.password;
    std::string password = Cp1251ToUtf8(passwordCp1251);
    // The recipe keeps the one copy a long statement's watch needs.
    struct WipedOnReturn {
        std::string& text;
        ~WipedOnReturn() { WipeText(text); }
    } wipe{password};

    ProcessHandles& handles = Handles();
    // Repeated tests must not pile up connections: only the newest one is ever used.
    handles.Release();
    if (!AllocateOdbc3Environment(handles.environment) ||
        handles.connection.allocate(handles.environment.get()) == SQL_ERROR) {
        return false;
    }

    SetLoginTimeouts(handles.connection.get());
    const SilentServerWatch::Sockets before = SilentServerWatch::OpenSockets();
    const Result<DataSourceDefinition> definition = FindDataSource(dataSource);
    SQLRETURN rc =
        ConnectToDataSource(handles.connection.get(), definition, dataSource, user, password);
    // unixODBC answers a name it looked up before from a per-process cache for a while, so a
    // data source added after that (in the data-source dialog) stays "not found". When the
    // name is defined now, connect to its driver directly with the same attributes.
    if (rc == SQL_ERROR && definition && IsDataSourceNotFound(handles.connection.get())) {
        if (SQLRETURN retry = DriverConnect(handles.connection.get(), *definition, user, password);
            retry != SQL_ERROR) {
            rc = retry;
        }
    }
    if (rc == SQL_ERROR) {
        ShowConnectionError(handles.connection.get(), password, passwordCp1251);
        return false;
    }
    SetDefaultQueryTimeout(handles.connection.get());
    handles.watch.Start(before, CurrentConnectionLimits().silentServer);
    handles.recipe.dataSource = dataSource;
    handles.recipe.user = user;
    handles.recipe.password = password;
    if (definition) {
        handles.recipe.definition = *definition;
    }
    handles.recipe.kind = ServerOf(handles.connection.get());
    handles.recipe.server = handles.watch.ServerAddress();
    if (report) {
        ShowConnectionReport(handles.connection.get(), dataSource, user);
    }
    return true;
}

LongStatementAllowance::LongStatementAllowance(SQLHSTMT statement) {
    SQLSetStmtAttr(statement, SQL_ATTR_QUERY_TIMEOUT,
                   reinterpret_cast<SQLPOINTER>(kLongStatementSeconds), SQL_IS_UINTEGER);
    ProcessHandles& handles = Handles();
    ConnectionRecipe& recipe = handles.recipe;
    if (recipe.kind != ConnectionRecipe::Server::Unknown && recipe.session.empty()) {
        recipe.session =
            QueryText(handles.connection.get(), recipe.kind == ConnectionRecipe::Server::Postgres
                                                    ? "select pg_backend_pid()"
                                                    : "select connection_id()")
                .value_or("");
    }
    SilentServerWatch::StillRunning stillRunning = [] { return true; };
    // Only a number goes into the question.
    if (!recipe.session.empty() &&
        recipe.session.find_first_not_of("0123456789") == std::string::npos) {
        stillRunning = [recipe] { return StatementStillRunning(recipe); };
    }
    handles.watch.AllowLongWait(std::move(stillRunning),
                                std::chrono::seconds(kLongStatementSeconds));
}

LongStatementAllowance::~LongStatementAllowance() {
    Handles().watch.EndLongWait();
}

void Disconnect() {
    ProcessHandles& handles = Handles();
    handles.watch.Stop();
    if (handles.connection) {
        SQLDisconnect(handles.connection.get());
    }
}

SQLHDBC ProcessConnectionHandle() {
    return Handles().connection.get();
}

SQLHENV ProcessEnvironmentHandle() {
    return Handles().environment.get();
}

}  // namespace zaq::db
