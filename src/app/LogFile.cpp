/*
 * Converts the whole text in memory, writes it in one call and tells a failed open from a failed
 * write or close.
 */
#include "app/LogFile.h"

#include <cstdio>
#include <memory>

namespace zaq {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

LogFileResult WriteLogFile(const std::string& path, std::string_view text) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        return LogFileResult::OpenFailed;
    }
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        // A CR already before the LF is kept, so CR LF goes out as CR CR LF.
        if (c == '\n') {
            out.push_back('\r');
        }
        out.push_back(c);
    }
    // A short write still goes on to the close; release() there keeps FileCloser from closing
    // twice.
    const bool written = std::fwrite(out.data(), 1, out.size(), file.get()) == out.size();
    // The buffered bytes leave at close; a full disk shows up only there.
    const bool closed = std::fclose(file.release()) == 0;
    return written && closed ? LogFileResult::Written : LogFileResult::WriteFailed;
}

}  // namespace zaq
