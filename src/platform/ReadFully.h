#pragma once

#include <sys/types.h>

#include <cstddef>

namespace zaq {

// Reads until size bytes are in or the file ends, going on after an interrupted read: fewer
// bytes only at the end of the file; -1 with errno set when a read fails.
ssize_t ReadFully(int fd, char* out, std::size_t size);

// The same from offset on, leaving the descriptor's position where it is.
ssize_t ReadFullyAt(int fd, char* out, std::size_t size, off_t offset);

}  // namespace zaq
