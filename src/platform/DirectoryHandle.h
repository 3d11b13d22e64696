#pragma once

#include <dirent.h>

#include <memory>
#include <string>

namespace zaq {

struct DirectoryCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// An open directory stream, closed on destruction; empty when it could not be opened.
using DirectoryHandle = std::unique_ptr<DIR, DirectoryCloser>;

inline DirectoryHandle OpenDirectory(const std::string& path) {
    return DirectoryHandle(::opendir(path.c_str()));
}

}  // namespace zaq
