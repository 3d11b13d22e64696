#pragma once

#include "db/DataSourceEntry.h"

namespace zaq::db {

// Writes the data sources the driver manager knows into the leading entries of list: the
// system ones, sorted, then the user ones, sorted on their own. Names are cp1251, as every
// text that settings hold. At most 255 are kept (the first ones the driver manager gives), so
// an empty entry always ends the list. Entries behind the last written one are not touched.
// Failures end the enumeration silently.
void EnumerateDataSources(DataSourceList& list);

// The platform's data-source dialog; true when it was shown and closed normally.
bool OpenOdbcAdministrator();

}  // namespace zaq::db
