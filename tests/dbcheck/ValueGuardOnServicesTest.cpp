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
    // What the server's own change does to the value the table holds: false when it reads back
    // the same (as text where it was text, as a number or a time where it was one), true when
    // it reads back otherwise or the server refuses the change.
    bool LostByTheServer(const test::ValueGuardCase& c) {
        const bool postgres = GetParam().type == DatabaseType::Postgres;
        const std::string wanted = c.wanted;
        if (postgres) {
            if (session->Exec("alter table ZAQ_GUARD_CASE alter C type " + wanted +
                              " using C::" + wanted)) {
                return true;
            }
        } else if (session->Exec("alter table ZAQ_GUARD_CASE modify C " + wanted)) {
            return true;
        }
        const std::string value = c.value;
        std::string same;
        switch (c.dataType) {
            case SQL_CHAR:
            case SQL_VARCHAR:
            case SQL_WVARCHAR:
            case SQL_LONGVARCHAR:
            case SQL_WLONGVARCHAR:
                same = postgres ? "(C::text = " + value + ")::int"
                                : "cast(cast(C as char) as binary) = cast(" + value + " as binary)";
                break;
            case SQL_TYPE_TIMESTAMP:
                same = postgres ? "(C::timestamp = " + value + "::timestamp)::int"
                                : "cast(C as datetime(6)) = cast(" + value + " as datetime(6))";
                break;
            default:
                same = postgres
                           ? "(C::text::numeric = " + value + "::numeric)::int"
                           : "cast(C as decimal(65,30)) = cast(" + value + " as decimal(65,30))";
        }
        return Value("select " + same + " from ZAQ_GUARD_CASE") != "1";
    }
    void TearDown() override {
        if (session) {
            session->Exec("drop table if exists ZAQ_GUARD_CASE");
        }
        test::OnServices::TearDown();
    }
};

TEST_P(ValueGuard, CountsExactlyTheValuesTheServerWouldChangeOrRefuse) {
    if (GetParam().type == DatabaseType::MySql) {
        // The forgiving mode, which changes a value where the strict one refuses it.
        ASSERT_EQ(session->Exec("set session sql_mode = ''"), std::nullopt);
    }
    int cases = 0;
    for (const test::ValueGuardCase& c : test::kValueGuardCases) {
        if (c.dbms != GetParam().type) {
            continue;
        }
        ++cases;
        SCOPED_TRACE(std::string(c.presentType) + " -> " + c.wanted + " " + c.value);
        const std::string count = CountFor(c.presentType, c.dataType, c.wanted, c.value);
        EXPECT_EQ(count, c.lost ? "1" : "0");
        // The table's word against the server's own change, made after the count.
        EXPECT_EQ(LostByTheServer(c), c.lost);
    }
    EXPECT_GT(cases, 20);
}

// A data source may ask for fewer float digits (ConnSettings): the text then holds less than
// the value.
TEST_P(ValueGuard, FloatWhoseTextHoldsFewerDigitsCountsAsLostToText) {
    if (GetParam().type != DatabaseType::Postgres) {
        GTEST_SKIP() << "MariaDB's FLOAT is in the table of cases";
    }
    ASSERT_EQ(session->Exec("set extra_float_digits = 0"), std::nullopt);
    const test::ValueGuardCase c{DatabaseType::Postgres, "float8", SQL_FLOAT, "VARCHAR(40)",
                                 "0.12345678901234568",  true};
    EXPECT_EQ(CountFor(c.presentType, c.dataType, c.wanted, c.value), "1");
    EXPECT_TRUE(LostByTheServer(c));
    EXPECT_EQ(CountFor(c.presentType, c.dataType, c.wanted, "0.5"), "0");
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
