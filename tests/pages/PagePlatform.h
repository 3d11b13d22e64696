#pragma once

#include <functional>

#include "support/ScriptedPlatform.h"

namespace zaq::test {

// The scripted platform, with a hook for what the operator does inside the ODBC
// administrator.
class PagePlatform : public ScriptedPlatform {
public:
    bool OpenOdbcAdministrator() override {
        if (insideAdministrator) {
            insideAdministrator();
        }
        return ScriptedPlatform::OpenOdbcAdministrator();
    }

    std::function<void()> insideAdministrator;
};

}  // namespace zaq::test
