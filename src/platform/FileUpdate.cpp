#include "platform/FileUpdate.h"

#include "platform/FileNames.h"

namespace zaq {

Result<UpdateOutcome> UpdateFile(const std::string& path, const FileRewrite& rewrite) {
    if (!FileExists(path)) {
        return UpdateOutcome::Missing;
    }
    Result<std::string> current = ReadWholeFile(path);
    if (!current) {
        return current.error();
    }
    Result<std::string> next = rewrite(std::move(*current));
    if (!next) {
        return next.error();
    }
    if (Status saved = ReplaceFileAtomically(path, *next); !saved) {
        return saved.error();
    }
    return UpdateOutcome::Replaced;
}

}  // namespace zaq
