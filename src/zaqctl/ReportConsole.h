#pragma once

#include <string_view>

#include "platform/ConsolePlatform.h"

namespace zaq::ctl {

// zaqctl's console: boxes as the console platform shows them, and the check's report on
// stdout as a Linux tool writes text, lines ending in LF and the last one ended too. The
// report itself (and the log file the GUI saves of it) keeps CR LF.
class ReportConsole : public ConsolePlatform {
public:
    void AppendReport(std::string_view text) override;
    // Ends the report's last line when it was left open.
    void Finish();

private:
    // A CR that ended the last piece: dropped when its LF begins the next one.
    bool m_pendingCr = false;
    bool m_lineOpen = false;
};

}  // namespace zaq::ctl
