#pragma once

#include <string>

namespace zaq::dbcheck::test {

// The variable's value, "" when it is unset or name is null: scripts/services sets the
// ZAQ_*_DSN/USER/PASSWORD variables, and a test without them skips.
const char* Env(const char* name);

// A script of tests/fixtures/dbcheck, whole.
std::string ReadFixture(const std::string& name);

}  // namespace zaq::dbcheck::test
