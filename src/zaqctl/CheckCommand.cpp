#include <cstdio>
#include <string>
#include <vector>

#include "dbcheck/CheckDatabase.h"
#include "dbcheck/CheckSteps.h"
#include "dbcheck/DatabaseType.h"
#include "store/CSettingsStore.h"
#include "zaqctl/DbCommands.h"
#include "zaqctl/ForwardingPlatform.h"
#include "zaqctl/JsonText.h"

namespace {

using zaq::ctl::JsonString;
using zaq::ctl::JsonStringOrNull;

// A cron job mails whatever it writes to stderr: the connection report of the start goes there
// only when asked for; warnings and errors always do. In JSON the report's lines give way to
// the steps, collected as the check makes them.
class CheckOutput : public zaq::ctl::ForwardingPlatform, public zaq::dbcheck::CheckStepSink {
public:
    CheckOutput(bool verbose, bool json) : m_verbose(verbose), m_json(json) {
        if (m_json) {
            zaq::dbcheck::InstallCheckStepSink(this);
        }
    }
    ~CheckOutput() override {
        if (m_json) {
            zaq::dbcheck::InstallCheckStepSink(nullptr);
        }
    }
    CheckOutput(const CheckOutput&) = delete;
    CheckOutput& operator=(const CheckOutput&) = delete;

    zaq::MessageAnswer ShowMessage(const zaq::MessageBoxRequest& request) override {
        if (request.icon == zaq::MessageIcon::Information && !m_verbose) {
            return zaq::MessageAnswer::Ok;
        }
        return ForwardingPlatform::ShowMessage(request);
    }
    void AppendReport(std::string_view text) override {
        if (!m_json) {
            ForwardingPlatform::AppendReport(text);
        }
    }
    void Step(const zaq::dbcheck::CheckStep& step) override {
        m_steps += m_steps.empty() ? "\n    " : ",\n    ";
        m_steps += "{\"table\": " + JsonString(step.table) +
                   ", \"column\": " + JsonStringOrNull(step.column) +
                   ", \"index\": " + JsonStringOrNull(step.index) +
                   ", \"action\": " + JsonString(zaq::dbcheck::StepActionName(step.action)) +
                   ", \"statement\": " + JsonStringOrNull(step.statement) +
                   ", \"outcome\": " + JsonString(zaq::dbcheck::StepOutcomeName(step.outcome)) +
                   ", \"message\": " + JsonStringOrNull(step.message) + "}";
    }
    const std::string& Steps() const { return m_steps; }

private:
    bool m_verbose;
    bool m_json;
    std::string m_steps;
};

int ExitStatus(const zaq::dbcheck::CheckSummary& summary, bool dryRun) {
    if (!summary.connected) {
        return 2;
    }
    if (summary.refused > 0 || (dryRun && summary.statements > 0)) {
        return 1;
    }
    return 0;
}

}  // namespace

// zaqctl check [--dry-run] [--json] [--verbose]: the settings as the GUI loads them, then the
// structure check with its report on stdout, as the result pane holds it. Exit status 0 when
// every step succeeded (in a dry run: when nothing would change), 1 when the driver refused a
// statement or catalogue query (in a dry run also when something would change), 2 when the
// ZAQ database could not be connected or the arguments are wrong.
int RunCheckCommand(const std::vector<std::string>& args) {
    bool dryRun = false;
    bool json = false;
    bool verbose = false;
    for (const std::string& arg : args) {
        if (arg == "--dry-run") {
            dryRun = true;
        } else if (arg == "--json") {
            json = true;
        } else if (arg == "--verbose") {
            verbose = true;
        } else {
            std::fprintf(stderr, "zaqctl check: unknown argument \"%s\"\n", arg.c_str());
            std::fprintf(stderr,
                         "usage: zaqctl [ODBC=dsn [USER=u [PASSWORD=p]]] check [--dry-run] "
                         "[--json] [--verbose]\n");
            return 2;
        }
    }

    CheckOutput output(verbose, json);
    bool connected = false;
    {
        zaq::CSettingsStore store;
        connected = store.Load();
    }
    // Loading connected to the ZAQ database already: a server that did not answer then is
    // not asked again.
    const zaq::dbcheck::CheckSummary summary =
        zaq::dbcheck::CheckDatabase({.dryRun = dryRun}, connected);
    const int status = ExitStatus(summary, dryRun);
    if (json) {
        const std::string type(zaq::dbcheck::LogWord(zaq::dbcheck::CurrentDatabaseType()));
        std::string text = "{\"command\": \"check\", \"dry_run\": ";
        text += dryRun ? "true" : "false";
        // Without a connection every step fails alike; the error on stderr says why.
        const std::string steps = summary.connected ? output.Steps() : std::string();
        text += ", \"database_type\": " + JsonString(type) + ",\n  \"steps\": [" + steps;
        text += steps.empty() ? "],\n" : "\n  ],\n";
        text += "  \"summary\": {\"connected\": ";
        text += summary.connected ? "true" : "false";
        text += ", \"statements\": " + std::to_string(summary.statements) +
                ", \"refused\": " + std::to_string(summary.refused) +
                ", \"catalogue_calls\": " + std::to_string(summary.catalogueCalls) +
                ", \"exit_status\": " + std::to_string(status) + "}}\n";
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
    std::fflush(stdout);
    return status;
}
