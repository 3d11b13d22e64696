#pragma once

#include <string>

namespace zaq::test {

// A file nobody may write for the scope, root included: root takes an unprivileged user's
// rights meanwhile, so the permission bits hold for it too.
class ReadOnlyFile {
public:
    ReadOnlyFile(const std::string& directory, const std::string& path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // False when the file can be written after all (no unprivileged user to become).
    bool holds() const;

private:
    std::string m_path;
    bool m_dropped = false;
};

}  // namespace zaq::test
