#pragma once

#include <QString>
#include <string_view>

#include "app/CResultView.h"
#include "app/MainWindowReferences.h"
#include "support/ScriptedPlatform.h"

namespace zaq::test {

// The scripted platform whose report sink is the main window's result pane, as the Qt
// platform's is.
class AppPlatform : public ScriptedPlatform {
public:
    void AppendReport(std::string_view text) override {
        ScriptedPlatform::AppendReport(text);
        if (CResultView* view = PublishedResultView()) {
            view->appendLog(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        }
    }
};

}  // namespace zaq::test
