/*
 * Passes the text on to the current platform's AppendReport.
 */
#include "dbcheck/AppendLog.h"

#include "platform/Platform.h"

namespace zaq::dbcheck {

void AppendLog(std::string_view text) {
    CurrentPlatform().AppendReport(text);
}

}  // namespace zaq::dbcheck
