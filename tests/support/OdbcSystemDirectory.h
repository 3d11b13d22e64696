#pragma once

#include "support/TempDir.h"

namespace zaq::test {

// The driver manager fixes the system directory at its first use, so a process has one: made
// on the first call and named by ODBCSYSINI from then on. Its odbcinst.ini holds the machine's
// drivers, to connect for real, and "Zaq Test Driver", whose library does not exist; its
// odbc.ini starts empty.
const TempDir& OdbcSystemDirectory();

}  // namespace zaq::test
