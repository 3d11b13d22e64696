/*
 * Stands in for message boxes and the report window on a terminal: ShowMessage builds its text
 * through TerminalLine, writes it to stderr and answers at once, while AppendReport passes its
 * bytes to stdout unchanged.
 */
#include "ConsolePlatform.h"

#include <cstdio>
#include <string>
#include <utility>

#include "platform/ProcessInfo.h"

namespace zaq {

std::string TerminalLine(std::string head, std::string_view text) {
    std::string line = std::move(head);
    line += WithLfLineBreaks(text);
    // The empty check must come first, since back() needs a character; an empty head and text give
    // a bare line break.
    if (line.empty() || line.back() != '\n') {
        line.push_back('\n');
    }
    return line;
}

MessageAnswer ConsolePlatform::ShowMessage(const MessageBoxRequest& request) {
    // An error line starts with the name of the program that says it; the application title
    // as a caption would only repeat another program's name.
    const bool problem = request.icon == MessageIcon::Error || request.icon == MessageIcon::Warning;
    const std::string self = ExecutableName();
    std::string head = problem ? self + ": " : std::string();
    if (!request.caption.empty() && !(problem && request.caption == ProgramName())) {
        head += request.caption + ": ";
    }
    std::string line = TerminalLine(std::move(head), request.text);
    if (!request.statement.empty()) {
        line += self + ": the refused statement: " + request.statement + "\n";
    }
    // Written by length, so a null character inside the text does not cut it short.
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    // Nothing is read from the terminal, and No or Cancel is never returned, so an operation that
    // asks first goes ahead.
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
