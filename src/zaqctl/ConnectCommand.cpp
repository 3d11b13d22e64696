/*
 * Tests one database connection from the command line and tells the result as plain text or as a
 * JSON object. RunConnectCommand reads the words, lets the store fill the global Settings, then
 * either connects under ReportOnStdout or leaves the work to ConnectAsJson, which connects under
 * ErrorKept. Both platform classes install themselves when constructed, so one has to be alive
 * while Connect runs for its routing to take effect. TableList queries the process connection that
 * Connect opened and is therefore called only after a success.
 */
#include <sqlext.h>

#include <cstdio>
#include <string>

#include "db/ColumnText.h"
#include "db/DriverText.h"
#include "db/OdbcHandle.h"
#include "db/ProcessConnection.h"
#include "platform/ConsolePlatform.h"
#include "platform/Encoding.h"
#include "platform/Platform.h"
#include "settings/CssDatabase.h"
#include "settings/Settings.h"
#include "store/CSettingsStore.h"
#include "zaqctl/DbCommands.h"
#include "zaqctl/ForwardingPlatform.h"
#include "zaqctl/JsonText.h"

namespace {

using zaq::ctl::JsonString;
using zaq::ctl::JsonStringOrNull;

// A script wants the connection report as output and only the error on stderr; every other
// box and chooser stays with the platform that was installed.
class ReportOnStdout : public zaq::ctl::ForwardingPlatform {
public:
    zaq::MessageAnswer ShowMessage(const zaq::MessageBoxRequest& request) override {
        if (request.icon != zaq::MessageIcon::Information) {
            return ForwardingPlatform::ShowMessage(request);
        }
        const std::string text = zaq::TerminalLine(request.caption + "\n", request.text);
        std::fwrite(text.data(), 1, text.size(), stdout);
        // Flushed at once, so that the report keeps its place before anything written to stderr
        // later.
        std::fflush(stdout);
        return zaq::MessageAnswer::Ok;
    }
};

// For --json: the error still goes to stderr, and its text into the object.
class ErrorKept : public zaq::ctl::ForwardingPlatform {
public:
    zaq::MessageAnswer ShowMessage(const zaq::MessageBoxRequest& request) override {
        // The first error that leaves a text is the one kept; later boxes are still shown but do
        // not replace it.
        if (request.icon == zaq::MessageIcon::Error && m_error.empty()) {
            // The driver's words follow the box's own first line.
            const std::string text = zaq::WithLfLineBreaks(request.text);
            // "Cannot connect\nLogin failed" leaves "Login failed"; a text of a single line is
            // kept whole.
            const auto lineEnd = text.find('\n');
            m_error = lineEnd == std::string::npos ? text : text.substr(lineEnd + 1);
        }
        return ForwardingPlatform::ShowMessage(request);
    }
    const std::string& Error() const { return m_error; }

private:
    std::string m_error;
};

// The tables of the connection as JSON strings, as the connection report lists them; a name
// the driver would not give whole is null.
std::string TableList() {
    const SQLHDBC connection = zaq::db::ProcessConnectionHandle();
    zaq::db::StatementHandle statement;
    // null says that the tables could not be asked for, while a database without tables gives
    // "[]".
    if (statement.allocate(connection) == SQL_ERROR) {
        return "null";
    }
    const std::size_t pieceSize = zaq::db::NamePieceSize(connection);
    // An array because SQLTables takes a pointer to non-const characters; the type keeps views and
    // system tables out of the list.
    SQLCHAR tableType[] = "'TABLE'";
    if (SQLTables(statement.get(), nullptr, 0, nullptr, 0, nullptr, 0, tableType, SQL_NTS) ==
        SQL_ERROR) {
        return "null";
    }
    std::string list = "[";
    while (zaq::db::Succeeded(SQLFetch(statement.get()))) {
        // Column 3 of the SQLTables result is TABLE_NAME.
        auto name = zaq::db::ReadTextColumn(statement.get(), 3, pieceSize);
        // The list starts as "[", one character long, so a longer one already has an entry and
        // needs a comma.
        list += list.size() > 1 ? ", " : "";
        list += name ? JsonString(zaq::db::DriverTextToUtf8(name->value_or(""))) : "null";
    }
    SQLCloseCursor(statement.get());
    return list + "]";
}

int ConnectAsJson(bool zaqDatabase) {
    const zaq::Settings& settings = zaq::GlobalSettings();
    // The settings hold cp1251 text, JSON needs UTF-8.
    const std::string dataSource =
        zaq::Cp1251ToUtf8(zaqDatabase ? settings.dataSource.str() : settings.cssDataSource.str());
    const std::string user =
        zaq::Cp1251ToUtf8(zaqDatabase ? settings.user.str() : settings.cssUser.str());
    std::string text = "{\"command\": \"connect\", \"database\": ";
    text += zaqDatabase ? "\"zaq\"" : "\"css\"";
    text += ", \"data_source\": " + JsonString(dataSource) + ", \"user\": " + JsonString(user);
    bool connected = false;
    // Only the CSS database is checked for being configured; when it is not, no connection is
    // tried and the object carries a fixed message.
    if (zaqDatabase || zaq::CssDatabaseConfigured(settings)) {
        // Lives to the end of this block, so the previous platform is back before the tables are
        // listed.
        ErrorKept platform;
        connected = zaq::CSettingsStore::Connect(false, zaqDatabase);
        text += ", \"connected\": ";
        text += connected ? "true" : "false";
        text += ", \"message\": " + JsonStringOrNull(platform.Error());
    } else {
        text +=
            ", \"connected\": false, \"message\": \"no CSS data source is set "
            "(DATABASE.ODBC_CSS)\"";
    }
    text += ", \"tables\": " + (connected ? TableList() : std::string("null"));
    text += ", \"exit_status\": " + std::string(connected ? "0" : "1") + "}\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    return connected ? 0 : 1;
}

}  // namespace

int RunConnectCommand(const std::vector<std::string>& args) {
    bool zaqDatabase = true;
    bool json = false;
    bool named = false;
    for (const std::string& arg : args) {
        if (arg == "--json") {
            json = true;
        } else if ((arg == "zaq" || arg == "css") && !named) {
            zaqDatabase = arg == "zaq";
            named = true;
        } else {
            std::fprintf(stderr, "usage: zaqctl connect [--json] [zaq|css]\n");
            return 2;
        }
    }
    zaq::CSettingsStore store;
    // As zaqsettings starts: the connection words, else the file's connection.
    store.ReadStartSettings();
    if (json) {
        return ConnectAsJson(zaqDatabase);
    }
    // ConnectAsJson makes the same check itself, since there the answer has to go into the object.
    if (!zaqDatabase && !zaq::CssDatabaseConfigured(zaq::GlobalSettings())) {
        std::fprintf(stderr, "zaqctl connect: no CSS data source is set (DATABASE.ODBC_CSS)\n");
        return 1;
    }
    ReportOnStdout platform;
    return store.Connect(true, zaqDatabase) ? 0 : 1;
}
