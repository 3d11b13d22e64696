#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/FileDescriptor.h"
#include "platform/Result.h"

namespace zaq {

// A record of a write in place under way: the file's old and new bytes, kept by its device
// and inode where this user can always write (the file's own directory may not take a new
// file), locked by its writer while the write goes on. Made durable before the first byte of
// the file is overwritten, so that a write cut short by a kill can be completed by the next
// start or save; removed once the file holds one whole version again.
class WriteJournal {
public:
    static Result<WriteJournal> Begin(const struct stat& file, const std::string& path,
                                      std::string_view old, std::string_view bytes);

    WriteJournal(WriteJournal&&) = default;
    WriteJournal& operator=(WriteJournal&&) = default;
    // Without Finish the record stays for the next start or save.
    ~WriteJournal() = default;

    // The file holds a whole version again.
    void Finish();

    // Where the record lies.
    const std::string& name() const { return m_name; }

private:
    WriteJournal(std::string name, int fd)
        : m_name(std::move(name)), m_fd(std::make_unique<FileDescriptor>(fd)) {}

    std::string m_name;
    std::unique_ptr<FileDescriptor> m_fd;
};

// Whether a record of a write in place of this file may be left.
bool HasWriteJournal(const struct stat& file);

// Completes an interrupted write in place of the file open for reading and writing at fd,
// with the lock of this program's saves held, once no other program is midway through writing
// it. A record whose file no longer holds a blend of its two versions (another program wrote
// it since, or the inode is another file's now) is stale and only removed. Through a
// descriptor open only for reading, a file that does hold a blend is an error.
Status RecoverInterruptedWrite(int fd, const std::string& path);

}  // namespace zaq
