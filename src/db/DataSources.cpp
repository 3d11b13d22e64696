/*
 * Fills a data-source list from the driver manager in two passes, system then user, over one
 * temporary ODBC environment. Both passes advance the same count, so the user run begins where the
 * system run stopped, and each run is sorted as soon as it is fetched.
 */
#include "db/DataSources.h"

#include <tuple>

#include "db/DataSourceSort.h"
#include "db/DriverText.h"
#include "db/OdbcHandle.h"
#include "platform/Encoding.h"
#include "platform/Platform.h"

namespace zaq::db {
namespace {

constexpr std::size_t kMaxDataSources = std::tuple_size_v<DataSourceList> - 1;

// Appends one kind of data source behind the entries already written.
void FetchRun(SQLHENV env, SQLUSMALLINT firstDirection, std::int32_t kind, DataSourceList& list,
              std::size_t& count) {
    SQLUSMALLINT direction = firstDirection;
    // The limit covers both passes together: after 250 system sources the user pass can add five.
    while (count < kMaxDataSources) {
        SQLCHAR name[1024] = {};
        SQLCHAR description[1024] = {};
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT descriptionLength = 0;
        SQLRETURN rc = SQLDataSources(env, direction, name, sizeof name, &nameLength, description,
                                      sizeof description, &descriptionLength);
        if (!Succeeded(rc)) {
            return;
        }
        // Must change before the empty-name check below: its continue would otherwise restart the
        // enumeration at the first source and could loop forever.
        direction = SQL_FETCH_NEXT;
        std::string text =
            Utf8ToCp1251(DriverTextToUtf8(reinterpret_cast<const char*>(name), sizeof name));
        // An empty name would end the list early and hide everything behind it.
        if (text.empty()) {
            continue;
        }
        list[count].name = std::move(text);
        list[count].kind = kind;
        ++count;
    }
}

}  // namespace

void EnumerateDataSources(DataSourceList& list) {
    EnvironmentHandle env;
    if (!AllocateOdbc3Environment(env)) {
        return;
    }
    std::size_t count = 0;
    FetchRun(env.get(), SQL_FETCH_FIRST_SYSTEM, kSystemDataSource, list, count);
    // Has to come before the user pass: the sort runs on to the first empty name, so user entries
    // already behind this run would be mixed into it.
    SortDataSourceRun(list, 0);
    std::size_t firstUser = count;
    FetchRun(env.get(), SQL_FETCH_FIRST_USER, kUserDataSource, list, count);
    SortDataSourceRun(list, firstUser);
}

bool OpenOdbcAdministrator() {
    return CurrentPlatform().OpenOdbcAdministrator();
}

}  // namespace zaq::db
