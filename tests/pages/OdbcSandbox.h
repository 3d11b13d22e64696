#pragma once

#include <string>
#include <vector>

#include "support/TempDir.h"

namespace zaq::test {

// Data sources of the tests' own choosing, in a private odbc.ini for system and one for user
// sources. The driver manager fixes the system directory at its first use in a process, so
// there is one sandbox per process, made before the first enumeration; each test rewrites its
// files.
class OdbcSandbox {
public:
    static OdbcSandbox& Get();

    void Define(const std::vector<std::string>& system, const std::vector<std::string>& user);

private:
    OdbcSandbox();

    TempDir m_dir;
};

}  // namespace zaq::test
