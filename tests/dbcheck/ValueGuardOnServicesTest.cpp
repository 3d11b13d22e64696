#include <gtest/gtest.h>

#include <string>

#include "ServicesBackend.h"
#include "ValueGuardCases.h"
#include "dbcheck/ValueLoss.h"

namespace zaq::dbcheck {
namespace {

class ValueGuard : public test::OnServices {
protected:
    // The guard's count over one stored value; "" when the server refused the count.
    std::string CountFor(const char* presentType, int dataType, const std::string& wanted,
                         const std::string& value) {
        EXPECT_EQ(session->Exec("drop table if exists ZAQ_GUARD_CASE"), std::nullopt);
        EXPECT_EQ(session->Exec(std::string("create table ZAQ_GUARD_CASE (C ") + presentType + ")"),
                  std::nullopt);
        EXPECT_EQ(session->Exec("insert into ZAQ_GUARD_CASE (C) values (" + value + ")"),
                  std::nullopt);
        auto condition = ChangedValueCondition(GetParam().type, dataType, "C", wanted);
        if (!condition) {
            return "no count";
        }
        return Value(ChangedValueCount("ZAQ_GUARD_CASE", "C", *condition));
    }
    void TearDown() override {
        if (session) {
            session->Exec("drop table if exists ZAQ_GUARD_CASE");
        }
        test::OnServices::TearDown();
    }
};

TEST_P(ValueGuard, CountsExactlyTheValuesTheServerWouldChangeOrRefuse) {
    int cases = 0;
    for (const test::ValueGuardCase& c : test::kValueGuardCases) {
        if (c.dbms != GetParam().type) {
            continue;
        }
        ++cases;
        SCOPED_TRACE(std::string(c.presentType) + " -> " + c.wanted + " " + c.value);
        const std::string count = CountFor(c.presentType, c.dataType, c.wanted, c.value);
        EXPECT_EQ(count, c.lost ? "1" : "0");
    }
    EXPECT_GT(cases, 20);
}

TEST_P(ValueGuard, TargetTypeTheGuardDoesNotKnowCountsEveryValue) {
    EXPECT_EQ(CountFor("int", SQL_INTEGER, "BIGINT", "5"), "1");
    EXPECT_EQ(CountFor("int", SQL_INTEGER, "NUMERIC(10,2)", "5"), "1");
}

INSTANTIATE_TEST_SUITE_P(Services, ValueGuard,
                         ::testing::Values(test::kBackends[0], test::kBackends[1]),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace zaq::dbcheck
