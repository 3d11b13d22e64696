#include "ConsolePlatform.h"

#include <cstdio>
#include <string>

#include "platform/ProcessInfo.h"

namespace zaq {

std::string ToTerminalLines(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

MessageAnswer ConsolePlatform::ShowMessage(const MessageBoxRequest& request) {
    // An error line starts with the name of the program that says it; the application title
    // as a caption would only repeat another program's name.
    const bool problem = request.icon == MessageIcon::Error || request.icon == MessageIcon::Warning;
    const std::string self = ExecutableName();
    std::string line = problem ? self + ": " : std::string();
    if (!request.caption.empty() && !(problem && request.caption == ProgramName())) {
        line += request.caption + ": ";
    }
    line += ToTerminalLines(request.text);
    if (line.empty() || line.back() != '\n') {
        line.push_back('\n');
    }
    if (!request.statement.empty()) {
        line += self + ": the refused statement: " + request.statement + "\n";
    }
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    switch (request.buttons) {
        case MessageButtons::YesNo:
        case MessageButtons::YesNoCancel:
            return MessageAnswer::Yes;
        case MessageButtons::Ok:
        case MessageButtons::OkCancel:
            break;
    }
    return MessageAnswer::Ok;
}

void ConsolePlatform::AppendReport(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace zaq
