#pragma once

#include "settings/Settings.h"

namespace zaq {

// Whether a CSS database is configured: its data-source name holds more than blanks. A name of
// blanks is what the CSS page's blank item stood for; the file gives it back empty, and no
// driver manager lists a data source of that name.
inline bool CssDatabaseConfigured(const Settings& settings) {
    return settings.cssDataSource.view().find_first_not_of(" \t") != std::string_view::npos;
}

}  // namespace zaq
