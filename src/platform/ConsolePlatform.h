#pragma once

#include <string>
#include <string_view>

#include "Platform.h"

namespace zaq {

// Message texts use CR LF as the Windows program's do; a terminal wants LF.
std::string ToTerminalLines(std::string_view text);

// For zaqctl and scripts: boxes go to stderr and are answered OK or Yes; the report goes to
// stdout as it comes.
class ConsolePlatform : public Platform {
public:
    MessageAnswer ShowMessage(const MessageBoxRequest& request) override;
    void AppendReport(std::string_view text) override;
};

}  // namespace zaq
