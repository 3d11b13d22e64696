/*
 * Turns what the check does to a table into CheckStep records and hands them to one installed
 * sink. The checks build a record with ColumnStep or IndexStep, translate the run's outcome with
 * StepOutcomeOf and pass the record to ReportStep, which converts its texts and calls the sink.
 * Without a sink, reporting does nothing.
 */
#include "dbcheck/CheckSteps.h"

#include <sqlext.h>

#include <utility>

#include "db/DriverText.h"
#include "db/OdbcHandle.h"

namespace zaq::dbcheck {
namespace {

constexpr std::size_t kMessageBufferSize = 1024;

// Returns the static pointer by reference, so InstallCheckStepSink can assign through it. The
// pointer is not owned.
CheckStepSink*& Sink() {
    static CheckStepSink* sink = nullptr;
    return sink;
}

}  // namespace

CheckStep ColumnStep(std::string_view table, std::string_view column, StepAction action,
                     std::string_view statement, StepOutcome outcome, std::string message) {
    // The braces fill the fields by position, so reordering CheckStep's members would put texts in
    // the wrong place; the {} is the unused index name.
    return {std::string(table), std::string(column), {}, action, std::string(statement), outcome,
            std::move(message)};
}

CheckStep IndexStep(std::string_view table, std::string_view index, StepAction action,
                    std::string_view statement, StepOutcome outcome, std::string message) {
    return {std::string(table),     {},      std::string(index), action,
            std::string(statement), outcome, std::move(message)};
}

StepOutcome StepOutcomeOf(CheckRun::Outcome outcome) {
    switch (outcome) {
        case CheckRun::Outcome::Executed:
            return StepOutcome::Executed;
        case CheckRun::Outcome::Refused:
            return StepOutcome::Refused;
        case CheckRun::Outcome::Busy:
            return StepOutcome::Busy;
        case CheckRun::Outcome::Listed:
            break;
    }
    return StepOutcome::Listed;
}

std::string_view StepActionName(StepAction action) {
    switch (action) {
        case StepAction::AddColumn:
            return "add_column";
        case StepAction::ChangeColumnType:
            return "change_column_type";
        case StepAction::DropIndex:
            return "drop_index";
        case StepAction::CreateIndex:
            return "create_index";
        case StepAction::ReadColumns:
            return "read_columns";
        case StepAction::ReadIndexes:
            return "read_indexes";
        case StepAction::LeaveIndex:
            return "leave_index";
    }
    return "";
}

std::string_view StepOutcomeName(StepOutcome outcome) {
    switch (outcome) {
        case StepOutcome::Executed:
            return "executed";
        case StepOutcome::Refused:
            return "refused";
        case StepOutcome::Listed:
            return "listed";
        case StepOutcome::Withheld:
            return "withheld";
        case StepOutcome::Busy:
            return "busy";
    }
    return "";
}

void InstallCheckStepSink(CheckStepSink* sink) {
    Sink() = sink;
}

// Takes the step by value because the texts are converted in place. A message from StepMessage is
// already converted and passes through the conversion again here.
void ReportStep(CheckStep step) {
    CheckStepSink* sink = Sink();
    if (sink == nullptr) {
        return;
    }
    for (std::string* text :
         {&step.table, &step.column, &step.index, &step.statement, &step.message}) {
        *text = db::DriverTextToUtf8(*text);
    }
    sink->Step(step);
}

// Must be called while the failed statement's diagnostics are still on the handle; the next ODBC
// function run on it, other than the diagnostic ones, discards them.
std::string StepMessage(SQLHSTMT statement) {
    return db::DriverTextToUtf8(db::FirstDiagnosticMessage(SQL_HANDLE_STMT, statement),
                                kMessageBufferSize);
}

}  // namespace zaq::dbcheck
