#pragma once

namespace zaq {

// A lease on a file of this process's own. While a read lease (F_RDLCK) is held, nobody
// has the file open for writing and an open for writing waits until it is given back; while
// a write lease (F_WRLCK) is held, nobody else has the file open at all and any open waits.
// So bytes read, or written, under a lease are ones no other program was writing.
//
// The kernel tells the holder of a lease that an open waits by a signal, by default SIGIO,
// which ends the process: it is made SIGURG, which is ignored, and no lease is taken where
// this process handles SIGURG. Leases are had only on one's own files (or with CAP_LEASE)
// and on local file systems.
class FileLease {
public:
    enum class State {
        Held,
        Refused,      // another process has the file open (for writing, for a read lease)
        Unavailable,  // not for this process, file or file system
    };

    FileLease(int fd, int type);
    ~FileLease();
    FileLease(const FileLease&) = delete;
    FileLease& operator=(const FileLease&) = delete;

    State state() const { return m_state; }
    bool held() const { return m_state == State::Held; }
    // Another process has tried to open the file for writing since the lease was taken and
    // waits for it (a reader that waits for a write lease is no writer).
    bool WriterWaits() const;
    // Makes the lease a write lease where it can be one: true while it is held, nobody else
    // has the file open and nobody has tried to open it since the lease was taken.
    bool Exclusive();
    void Release();

private:
    int m_fd;
    State m_state;
};

// Waits, within a bound, until no other process has the file open: a writer that opened it
// before a rename writes it, if at all, before it closes it. False when that cannot be told
// (no leases here, or the bound passed).
bool WaitForOtherOpeners(int fd);

}  // namespace zaq
