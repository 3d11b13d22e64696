/*
 * Checks that reported steps reach the installed sink, with text in the driver's code page
 * converted to UTF-8 on the way. Steps reported while no sink is installed are dropped, not kept
 * for later.
 */
#include <gtest/gtest.h>

#include <vector>

#include "dbcheck/CheckSteps.h"

namespace zaq::dbcheck {
namespace {

struct Recorded : CheckStepSink {
    void Step(const CheckStep& step) override { steps.push_back(step); }
    std::vector<CheckStep> steps;
};

TEST(CheckSteps, ReachTheInstalledSinkInUtf8WhateverTheDriversCodePage) {
    // No sink is installed yet, so this step must not turn up in the recording.
    ReportStep(
        IndexStep("SITE", "IX_A", StepAction::DropIndex, "drop index IX_A", StepOutcome::Executed));
    Recorded sink;
    InstallCheckStepSink(&sink);
    // An ANSI driver's answer in cp1251: "Ошибка" and an index "ИНД".
    ReportStep(IndexStep("SITE", "\xC8\xCD\xC4", StepAction::DropIndex, "drop index \xC8\xCD\xC4",
                         StepOutcome::Refused, "\xCE\xF8\xE8\xE1\xEA\xE0"));
    // This message is already UTF-8 and must arrive unchanged, not converted a second time.
    ReportStep(ColumnStep("SITE", "COD", StepAction::ChangeColumnType, "alter table SITE",
                          StepOutcome::Withheld, "Сейсмика"));
    // Uninstalled while the local sink still exists, since the installed pointer would otherwise
    // outlive it.
    InstallCheckStepSink(nullptr);
    ReportStep(ColumnStep("SITE", "COD", StepAction::AddColumn, "", StepOutcome::Listed));

    // Four steps were reported, but the first and the last fell outside the installation, which
    // leaves two.
    ASSERT_EQ(sink.steps.size(), 2u);
    EXPECT_EQ(sink.steps[0].index, "ИНД");
    EXPECT_EQ(sink.steps[0].column, "");
    EXPECT_EQ(sink.steps[0].statement, "drop index ИНД");
    EXPECT_EQ(sink.steps[0].message, "Ошибка");
    EXPECT_EQ(StepActionName(sink.steps[0].action), "drop_index");
    EXPECT_EQ(StepOutcomeName(sink.steps[0].outcome), "refused");
    EXPECT_EQ(sink.steps[1].column, "COD");
    EXPECT_EQ(sink.steps[1].index, "");
    EXPECT_EQ(sink.steps[1].message, "Сейсмика");
    EXPECT_EQ(StepOutcomeName(sink.steps[1].outcome), "withheld");
}

}  // namespace
}  // namespace zaq::dbcheck
