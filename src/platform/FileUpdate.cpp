#include "platform/FileUpdate.h"

// How a save goes, against other saves of this program and against programs (ZAQ's profile
// functions) that take no lock and rewrite the file in place at any moment:
//
// 1. Lock (LockedFile): saves take turns on a flock of the file itself. A write left
//    unfinished by a killed save (WriteJournal) is completed first.
// 2. Read (VersionRead): the whole file under a lease, which tells whether another program
//    had it open for writing or opened it meanwhile (FileLease); where no lease can be had,
//    the file has to stay still for a while (FileStillness). A read it changed during is
//    never used; one shorter than the file was moments before only once the file has
//    stood still for a second.
// 3. Rewrite: the caller makes the new bytes from the ones read.
// 4. Route (FileReplacement): a temporary file with the old file's owner, group, mode and
//    attributes (FileProtections), to be renamed over it; where that cannot be, the file
//    is written in place.
// 5. Check: under a lease again, the file still holds what was read, or all goes back to 2.
// 6. Put in place, while the lease keeps other openers waiting: the rename, after which a
//    change another program made to the old file late is folded in (LateChanges); or the
//    write in place (InPlaceWrite), recorded first so that a kill cannot leave it half done.

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <new>
#include <optional>
#include <thread>

#include "platform/FileErrors.h"
#include "platform/FileLease.h"
#include "platform/FileReplacement.h"
#include "platform/FileState.h"
#include "platform/FileStillness.h"
#include "platform/InPlaceWrite.h"
#include "platform/LateChanges.h"
#include "platform/LockedFile.h"
#include "platform/VersionRead.h"
#include "platform/WriteJournal.h"

namespace zaq {
namespace {

using Clock = std::chrono::steady_clock;

// Whether the bytes need not be read again to know they are the ones read: the file's state
// is the same, and no change since the read could have kept it so (FreshStamps), the clock
// having not been set meanwhile. Only a writer that had the file open during the read could
// have changed it unstamped, and that one broke the lease or kept it from being had.
bool SameByItsStamps(const Snapshot& snapshot, const FileState& now) {
    return snapshot.freshStamps && now == snapshot.state &&
           WallClockOffset() == snapshot.freshStamps;
}

// Whether the path still names the file read and the file holds what was read; with keep,
// its bytes are kept as a backup.
Result<bool> StillAsRead(const LockedFile& file, const std::string& path, const Snapshot& snapshot,
                         std::string* keep) {
    if (keep) {
        keep->clear();
    }
    FileState now;
    if (::fstat(file.get(), &now.info) != 0) {
        return SystemFailure(path, errno);
    }
    if (!(now == snapshot.state)) {
        return false;
    }
    if (keep || !SameByItsStamps(snapshot, now)) {
        Result<Content> content = ReadContent(file.get(), path, now.size(), keep);
        if (!content) {
            return content.error();
        }
        if (content->hash != snapshot.hash || content->length != now.size()) {
            return false;
        }
    }
    // Last, so that as little as possible lies between this look and the replacement.
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0 || !SameFile(named, now.info)) {
        return false;
    }
    if (::fstat(file.get(), &now.info) != 0) {
        return SystemFailure(path, errno);
    }
    return now == snapshot.state;
}

enum class Attempt {
    Done,
    Retry,         // the file changed, or may be midway through another program's write
    RetryInPlace,  // it is to be written in place, through a descriptor open for writing
};

// Looks until the file holds what was read and nobody can be midway through writing it; the
// lease that showed so is left held in lease, to keep it so until the bytes are in.
Result<Attempt> AwaitStillAsRead(const LockedFile& file, const std::string& path,
                                 const Snapshot& snapshot, std::string* keep, StillnessWatch& watch,
                                 std::optional<FileLease>& lease) {
    for (;;) {
        lease.emplace(file.get(), LeaseTypeFor(file.get()));
        Result<bool> same = StillAsRead(file, path, snapshot, keep);
        if (!same) {
            return same.error();
        }
        if (!*same) {
            return Attempt::Retry;
        }
        const FileLease::State how =
            lease->WriterWaits() ? FileLease::State::Refused : lease->state();
        if (watch.Judge(how, snapshot.state) == Stillness::Still) {
            return Attempt::Done;
        }
        if (how == FileLease::State::Refused) {
            return Attempt::Retry;
        }
        // Nothing tells whether a writer is at work, or the file shrank: it has to stay
        // still longer.
        lease.reset();
        std::this_thread::sleep_for(watch.Pause());
    }
}

// One go under the lock. Without rewrite, bytes go in whatever the file holds.
Result<Attempt> TryUpdate(const LockedFile& file, const std::string& path,
                          const FileRewrite* rewrite, std::string_view bytes,
                          StillnessWatch& watch) {
    std::optional<Snapshot> snapshot;
    std::string made;
    if (rewrite) {
        std::string current;
        const ReadSink sink{[&](std::uint64_t size) {
                                current.clear();
                                current.reserve(static_cast<std::size_t>(size));
                            },
                            [&](std::string_view piece) { current.append(piece); }};
        Result<std::optional<Snapshot>> read = ReadVersion(file.get(), path, watch, sink);
        if (!read) {
            return read.error();
        }
        if (!read->has_value()) {
            return Attempt::Retry;
        }
        snapshot = **read;
        Result<std::string> next = (*rewrite)(std::move(current));
        if (!next) {
            return next.error();
        }
        made = std::move(next).value();
        bytes = made;
    }
    TemporaryFile temp;
    Result<Route> route = WriteTemporary(file, path, bytes, temp);
    if (!route) {
        return route.error();
    }
    const bool inPlace = *route == Route::InPlace;
    if (inPlace && !file.writable) {
        return Attempt::RetryInPlace;
    }
    std::string backup;
    std::string* keep = nullptr;
    if (inPlace) {
        if (file.info.st_size < 0 ||
            static_cast<std::uint64_t>(file.info.st_size) > kMaxSettingsFileSize) {
            return FileTooLarge(path, static_cast<std::uint64_t>(file.info.st_size));
        }
        keep = &backup;
    }
    std::optional<FileLease> lease;
    if (snapshot) {
        Result<Attempt> still = AwaitStillAsRead(file, path, *snapshot, keep, watch, lease);
        if (!still || *still != Attempt::Done) {
            return still;
        }
    } else if (keep) {
        lease.emplace(file.get(), LeaseTypeFor(file.get()));
        Result<Content> read = ReadContent(file.get(), path, kMaxSettingsFileSize, keep);
        if (!read) {
            return read.error();
        }
        if (read->length > kMaxSettingsFileSize) {
            return FileTooLarge(path, read->length);
        }
    }
    if (inPlace) {
        // The lease keeps every other opener waiting until the bytes are in.
        Status written = WriteInPlace(file.get(), path, bytes, backup);
        if (!written) {
            return written.error();
        }
        return Attempt::Done;
    }
    if (::rename(temp.path.c_str(), file.target.c_str()) != 0) {
        // Taken away by a save that locked a file put in place meanwhile.
        if (errno == ENOENT) {
            return Attempt::Retry;
        }
        return SystemFailure(path, errno);
    }
    temp.path.clear();
    // The lease has kept every writer out since the old file was found to hold what was read,
    // and where nobody else has it open or has tried to open it even now, no change can have
    // been made to it late: the look for one would find the same at a later moment.
    const bool untouched = snapshot && lease && lease->Exclusive();
    lease.reset();
    if (Status synced = SyncDirectory(DirectoryOf(file.target)); !synced) {
        return synced.error();
    }
    if (snapshot && !untouched) {
        Status folded =
            FoldLateChanges(file, path, *snapshot, temp.fd->get(), std::move(made), *rewrite);
        if (!folded) {
            return folded.error();
        }
    }
    return Attempt::Done;
}

// Completes a write in place that a killed save left, through a descriptor open for writing.
Status Recover(LockedFile& file, const std::string& path) {
    if (Status recovered = RecoverInterruptedWrite(file.get(), path); !recovered) {
        return recovered;
    }
    if (::fstat(file.get(), &file.info) != 0) {
        return SystemFailure(path, errno);
    }
    return {};
}

Result<UpdateOutcome> Update(const std::string& path, const FileRewrite* rewrite,
                             std::string_view bytes) {
    Clock::duration unsettled{};
    bool cleaned = false;
    bool writable = false;
    StillnessWatch watch;
    for (;;) {
        {
            LockedFile file;
            Result<Found> found = OpenLocked(path, writable, file);
            if (!found) {
                return found.error();
            }
            if (*found == Found::Missing) {
                return UpdateOutcome::Missing;
            }
            watch.Saw(static_cast<std::uint64_t>(file.info.st_size));
            if (HasWriteJournal(file.info)) {
                if (!file.writable) {
                    writable = true;
                    continue;
                }
                if (Status recovered = Recover(file, path); !recovered) {
                    return recovered.error();
                }
            }
            if (file.locked && !cleaned) {
                RemoveStaleTemporaries(file.target);
                cleaned = true;
            }
            const auto started = Clock::now();
            Result<Attempt> attempt = TryUpdate(file, path, rewrite, bytes, watch);
            if (!attempt) {
                return attempt.error();
            }
            switch (*attempt) {
                case Attempt::Done:
                    return UpdateOutcome::Replaced;
                case Attempt::RetryInPlace:
                    writable = true;
                    continue;
                case Attempt::Retry:
                    break;
            }
            unsettled += Clock::now() - started;
        }
        if (unsettled >= kSettleTimeout) {
            return FileFailure(path,
                               "файл всё время меняет другая программа, записать его не удалось");
        }
        // Out of the lock, so that a writer of ours can finish meanwhile.
        const auto pause = watch.Pause();
        std::this_thread::sleep_for(pause);
        unsettled += pause;
    }
}

}  // namespace

Result<UpdateOutcome> UpdateFile(const std::string& path, const FileRewrite& rewrite) {
    try {
        return Update(path, &rewrite, {});
    } catch (const std::bad_alloc&) {
        return OutOfMemory(path);
    }
}

Status OverwriteFile(const std::string& path, std::string_view bytes) {
    try {
        for (int round = 0; round < 4; ++round) {
            Result<UpdateOutcome> updated = Update(path, nullptr, bytes);
            if (!updated) {
                return updated.error();
            }
            if (*updated == UpdateOutcome::Replaced) {
                return {};
            }
            Result<Creation> created = CreateNewFile(path, bytes);
            if (!created) {
                return created.error();
            }
            if (*created == Creation::Created) {
                return {};
            }
        }
        return SystemFailure(path, EEXIST);
    } catch (const std::bad_alloc&) {
        return OutOfMemory(path);
    }
}

Status CompleteInterruptedWrite(const std::string& path) {
    try {
        LockedFile file;
        Result<Found> found = OpenLocked(path, true, file);
        if (!found) {
            return found.error();
        }
        if (*found == Found::Missing) {
            return {};
        }
        return Recover(file, path);
    } catch (const std::bad_alloc&) {
        return OutOfMemory(path);
    }
}

}  // namespace zaq
