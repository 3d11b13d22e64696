#include "platform/FileProtections.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

namespace zaq {
namespace {

// None when the list cannot be read.
std::optional<std::vector<std::string>> AttributeNames(int fd) {
    for (int tries = 0; tries < 4; ++tries) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0) {
            if (errno == ENOTSUP) {
                return std::vector<std::string>();
            }
            return std::nullopt;
        }
        std::vector<char> list(static_cast<std::size_t>(size));
        const ssize_t got = size == 0 ? 0 : ::flistxattr(fd, list.data(), list.size());
        if (got < 0) {
            if (errno == ERANGE) {
                continue;
            }
            return std::nullopt;
        }
        std::vector<std::string> names;
        for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
            std::string name(list.data() + at);
            at += name.size() + 1;
            names.push_back(std::move(name));
        }
        return names;
    }
    return std::nullopt;
}

// POSIX ACLs are the xattr system.posix_acl_access, so they come along with the others.
bool CopyExtendedAttributes(int from, int to) {
    const std::optional<std::vector<std::string>> names = AttributeNames(from);
    if (!names) {
        return false;
    }
    for (const std::string& name : *names) {
        std::vector<char> value;
        ssize_t got = -1;
        for (int tries = 0; tries < 4 && got < 0; ++tries) {
            const ssize_t size = ::fgetxattr(from, name.c_str(), nullptr, 0);
            if (size < 0) {
                break;
            }
            value.resize(static_cast<std::size_t>(size));
            got = ::fgetxattr(from, name.c_str(), value.data(), value.size());
            if (got < 0 && errno != ERANGE) {
                break;
            }
        }
        if (got < 0) {
            if (errno == ENODATA) {
                continue;  // removed meanwhile
            }
            return false;
        }
        if (::fsetxattr(to, name.c_str(), value.data(), static_cast<std::size_t>(got), 0) != 0) {
            return false;
        }
    }
    return true;
}

// What the new file got by itself (an ACL inherited from the directory) would change who may
// read it; it goes before the mode is set, which would widen such an ACL's mask.
bool RemoveInheritedAttributes(int from, int to) {
    const std::optional<std::vector<std::string>> names = AttributeNames(from);
    const std::optional<std::vector<std::string>> own = AttributeNames(to);
    if (!names || !own) {
        return false;
    }
    for (const std::string& name : *own) {
        if (std::find(names->begin(), names->end(), name) == names->end() &&
            ::fremovexattr(to, name.c_str()) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

// False when the new file cannot have the old one's owner, group, mode and attributes.
bool KeepProtections(int from, int to) {
    struct stat old {};
    struct stat made {};
    if (::fstat(from, &old) != 0 || ::fstat(to, &made) != 0 ||
        !RemoveInheritedAttributes(from, to)) {
        return false;
    }
    if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
        ::fchown(to, old.st_uid, old.st_gid) != 0) {
        return false;
    }
    if (::fchmod(to, old.st_mode & 07777) != 0 || !CopyExtendedAttributes(from, to)) {
        return false;
    }
    if (::fstat(to, &made) != 0) {
        return false;
    }
    return made.st_uid == old.st_uid && made.st_gid == old.st_gid &&
           (made.st_mode & 07777) == (old.st_mode & 07777);
}

}  // namespace zaq
