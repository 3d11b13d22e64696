#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "DbcheckTestSupport.h"
#include "ServicesBackend.h"
#include "ZaqctlRun.h"
#include "support/OdbcSession.h"

namespace zaq::dbcheck {
namespace {

using test::Count;
using test::Env;
using test::Seconds;
using test::ZaqctlRun;
using Clock = std::chrono::steady_clock;

class LongStatement : public test::OnServices {};

// FILELIST with two million rows whose CPATH is computed on every read (a stand-in for a
// table many times as large): changing CALPER's type rebuilds the table, and the index on
// CPATH takes longer than the server may stay silent on an ordinary statement. Every change
// runs to its end and is reported as done.
TEST_P(LongStatement, ChangesOfALargeTableRunToTheirEndAndAreReportedDone) {
    const auto& b = GetParam();
    const Clock::time_point filling = Clock::now();
    ASSERT_EQ(session->Exec("drop table FILELIST"), std::nullopt);
    ASSERT_EQ(session->Exec("create table FILELIST (NINDEX INT, STA VARCHAR(6), CH VARCHAR(8), "
                            "TBEGIN DOUBLE, CPATH VARCHAR(128) AS (concat('/data/', NINDEX, '/', "
                            "left(sha2(repeat(concat(STA, FOFF), 700), 512), 16))) VIRTUAL, "
                            "TQTY INT, TEND DOUBLE, CALPER INT, FOFF INT)"),
              std::nullopt);
    ASSERT_EQ(session->Exec("insert into FILELIST (NINDEX, STA, CH, TBEGIN, TQTY, TEND, CALPER, "
                            "FOFF) select seq % 1000, concat('S', seq % 500), concat('C', seq % "
                            "7), seq * 1.5, seq % 100, seq * 1.5 + 60, seq % 10, seq "
                            "from seq_0_to_1999999"),
              std::nullopt);
    std::printf("filling FILELIST: %s\n", Seconds(Clock::now() - filling).c_str());

    ZaqctlRun zaqctl(Env(b.dsnVariable), Env(b.userVariable), Env(b.passwordVariable));
    const ZaqctlRun::Outcome run = zaqctl.Run({"check"}, std::chrono::minutes(10));
    std::printf("check: %s\n", Seconds(run.took).c_str());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("Type of column CALPER (table FILELIST) has been changed to DOUBLE"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(Count(run.out, "(table: FILELIST) has been created\n"), 6) << run.out;
    for (const char* notDone :
         {"hasn't been created", "hasn't been changed", "hasn't been added"}) {
        EXPECT_EQ(run.out.find(notDone), std::string::npos) << run.out;
    }
    EXPECT_EQ(run.out.find("connection to the database was lost"), std::string::npos) << run.out;
    EXPECT_TRUE(run.out.ends_with("Checking complete...\n")) << run.out;
    EXPECT_EQ(ColumnsOf("FILELIST")["CALPER"], "DOUBLE");
    EXPECT_EQ(IndexesOf("FILELIST").size(), 6u);

    // Everything was done the first time: the next run changes nothing.
    const ZaqctlRun::Outcome again = zaqctl.Run({"check"}, std::chrono::minutes(2));
    EXPECT_EQ(again.status, 0) << again.out << again.err;
    for (const char* change :
         {"Trying to create", "Trying to drop", "has been changed", "has been added"}) {
        EXPECT_EQ(again.out.find(change), std::string::npos) << again.out;
    }
    EXPECT_EQ(Count(again.out, "(table: FILELIST) has been found\n"), 6) << again.out;
}

INSTANTIATE_TEST_SUITE_P(Servers, LongStatement, ::testing::Values(test::MariaDbBackend()));

}  // namespace
}  // namespace zaq::dbcheck
