#pragma once

#include <string>
#include <string_view>

#include "Platform.h"

namespace zaq {

// The head, then the text with LF line breaks, ending in a line break.
std::string TerminalLine(std::string head, std::string_view text);

// For zaqctl and scripts: boxes go to stderr and are answered OK or Yes; the report goes to
// stdout as it comes.
class ConsolePlatform : public Platform {
public:
    MessageAnswer ShowMessage(const MessageBoxRequest& request) override;
    void AppendReport(std::string_view text) override;
};

}  // namespace zaq
