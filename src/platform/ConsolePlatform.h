#pragma once

#include "Platform.h"

namespace zaq {

// For zaqctl and scripts: boxes go to stderr and are answered OK or Yes; the report goes to
// stdout as it comes.
class ConsolePlatform : public Platform {
public:
    MessageAnswer ShowMessage(const MessageBoxRequest& request) override;
    void AppendReport(std::string_view text) override;
};

}  // namespace zaq
