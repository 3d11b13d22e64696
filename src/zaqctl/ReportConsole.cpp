/*
 * Writes report pieces to stdout with CR LF turned into LF, even when the pair is split between
 * two calls.
 */
#include "zaqctl/ReportConsole.h"

#include <cstdio>
#include <string>

namespace zaq::ctl {

void ReportConsole::AppendReport(std::string_view text) {
    if (text.empty()) {
        return;
    }
    std::string out;
    out.reserve(text.size() + 1);
    // "a\r" followed by "\nb" gives "a\nb"; before any other character the held CR is written
    // after all.
    if (m_pendingCr && text.front() != '\n') {
        out += '\r';
    }
    m_pendingCr = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out += text[i];
        } else if (i + 1 == text.size()) {
            m_pendingCr = true;
        } else if (text[i + 1] != '\n') {
            out += '\r';
        }
    }
    // A piece that is only a held CR writes nothing and leaves the line's state alone.
    if (!out.empty()) {
        m_lineOpen = out.back() != '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
}

void ReportConsole::Finish() {
    if (m_pendingCr || m_lineOpen) {
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    m_pendingCr = false;
    m_lineOpen = false;
}

}  // namespace zaq::ctl
