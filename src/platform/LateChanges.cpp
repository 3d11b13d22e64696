/*
 * Carries changes that reached the replaced file over to its replacement. Each round compares the
 * old file with the version last folded in, reads it anew if it differs, runs rewrite on that and
 * writes the result over the new file. It ends well when the old file shows no further change, and
 * with an error after sixteen rounds.
 */
#include "platform/LateChanges.h"

#include <fcntl.h>

#include <thread>

#include "platform/FileErrors.h"
#include "platform/FileLease.h"
#include "platform/FileStillness.h"
#include "platform/InPlaceWrite.h"
#include "platform/VersionHash.h"
#include "platform/VersionRead.h"

namespace zaq {

Status FoldLateChanges(const LockedFile& old, const std::string& path, const Snapshot& snapshot,
                       int made, std::string written, const FileRewrite& rewrite) {
    Snapshot seen = snapshot;
    StillnessWatch watch;
    watch.Saw(seen.state.size());
    for (int round = 0; round < 16; ++round) {
        WaitForOtherOpeners(old.get());
        Result<Content> now = ReadContent(old.get(), path, kMaxSettingsFileSize, nullptr);
        if (!now) {
            return now.error();
        }
        if (now->hash == seen.hash && now->length == seen.state.size()) {
            return {};
        }
        std::string late;
        // Empties the buffer whenever a size is announced, so that bytes of an earlier pass do not
        // stay in front.
        const ReadSink sink{[&](std::uint64_t size) {
                                late.clear();
                                late.reserve(static_cast<std::size_t>(size));
                            },
                            [&](std::string_view piece) { late.append(piece); }};
        Result<std::optional<Snapshot>> read = ReadVersion(old.get(), path, watch, sink);
        if (!read) {
            return read.error();
        }
        // No version to work on yet: the pause uses up one of the sixteen rounds.
        if (!read->has_value()) {
            std::this_thread::sleep_for(watch.Pause());
            continue;
        }
        seen = **read;
        Result<std::string> next = rewrite(std::move(late));
        if (!next) {
            return next.error();
        }
        // Held from the look at the new file until its bytes are in, so that nobody opens it
        // midway; one who has it open already (a reader, say) is given a moment to leave.
        WaitForOtherOpeners(made);
        const FileLease lease(made, F_WRLCK);
        std::string backup;
        Result<Content> current = ReadContent(made, path, kMaxSettingsFileSize, &backup);
        if (!current) {
            return current.error();
        }
        // Bytes other than those last written here came from another program, and writing over
        // them would lose them. The backup comes from this same read, so what a failed write
        // restores is what was checked.
        if (current->hash != VersionHashOf(written) || current->length != written.size()) {
            return FileFailure(path,
                               "файл записывала другая программа во время сохранения, её "
                               "изменение могло потеряться; проверьте файл");
        }
        if (Status folded = WriteInPlace(made, path, *next, backup); !folded) {
            return folded;
        }
        // The next round has to expect these bytes, or it would take this write for another
        // program's.
        written = std::move(next).value();
    }
    return FileFailure(path, "файл всё время меняет другая программа, записать его не удалось");
}

}  // namespace zaq
