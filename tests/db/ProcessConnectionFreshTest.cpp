#include <gtest/gtest.h>

#include "db/ProcessConnection.h"
#include "support/ScriptedPlatform.h"

namespace zaq::test {
namespace {

// Runs in a process of its own (ctest starts one per test), before any Connect.
TEST(ProcessConnectionBeforeConnect, DisconnectWithoutConnectDoesNothing) {
    ScriptedPlatform platform;
    ASSERT_EQ(db::ProcessConnectionHandle(), nullptr)
        << "run this test alone: an earlier test of the process connected";
    db::Disconnect();
    db::Disconnect();
    EXPECT_EQ(db::ProcessConnectionHandle(), nullptr);
    EXPECT_EQ(db::ProcessEnvironmentHandle(), nullptr);
    EXPECT_TRUE(platform.boxes.empty());
}

}  // namespace
}  // namespace zaq::test
