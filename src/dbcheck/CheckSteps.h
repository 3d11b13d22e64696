#pragma once

#include <sql.h>

#include <string>
#include <string_view>

#include "dbcheck/CheckRun.h"

namespace zaq::dbcheck {

enum class StepAction {
    AddColumn,
    ChangeColumnType,
    DropIndex,
    CreateIndex,
    ReadColumns,
    ReadIndexes,
    LeaveIndex
};
enum class StepOutcome {
    Executed,
    Refused,
    // A dry run: the statement would have run.
    Listed,
    // The check did not run it itself (values would be lost, a name was not read whole).
    Withheld,
    // Another session held the table longer than the check waits for a lock.
    Busy,
};

// One thing the check did, or would do, to a table, for a caller that wants the run as data
// rather than as the report's English lines. Texts are UTF-8.
struct CheckStep {
    std::string table;
    // The column of a column step, the index of an index step; the other one stays empty.
    std::string column;
    std::string index;
    StepAction action = StepAction::AddColumn;
    std::string statement;
    StepOutcome outcome = StepOutcome::Executed;
    // The driver's message of a refusal, the reason of a withheld step.
    std::string message;
};

CheckStep ColumnStep(std::string_view table, std::string_view column, StepAction action,
                     std::string_view statement, StepOutcome outcome, std::string message = {});
CheckStep IndexStep(std::string_view table, std::string_view index, StepAction action,
                    std::string_view statement, StepOutcome outcome, std::string message = {});

StepOutcome StepOutcomeOf(CheckRun::Outcome outcome);

std::string_view StepActionName(StepAction action);
std::string_view StepOutcomeName(StepOutcome outcome);

class CheckStepSink {
public:
    virtual ~CheckStepSink() = default;
    virtual void Step(const CheckStep& step) = 0;
};

// The sink the caller keeps alive for the steps of the runs that follow; nullptr for none.
void InstallCheckStepSink(CheckStepSink* sink);

// Hands the step to the installed sink, if any. Driver texts (names read from the database,
// statements built from them, messages) may be in cp1251: they arrive as UTF-8.
void ReportStep(CheckStep step);

// The driver's first diagnostic of a refused statement, for a step's message; read before the
// handle is used again.
std::string StepMessage(SQLHSTMT statement);

}  // namespace zaq::dbcheck
