#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zaq {

// A Wine installation: the folder holding drive_c and dosdevices. ZAQ running in it opens
// Windows paths, which Wine maps onto Linux folders through the dosdevices/<letter>: links;
// paths this program stores for ZAQ must go through the same links.
class WinePrefix {
public:
    // The prefix that directory lies in, found by walking up to a folder with both drive_c
    // and dosdevices; nullopt outside every prefix.
    static std::optional<WinePrefix> Containing(const std::string& directory);
    // The prefix at root (it must hold dosdevices).
    static std::optional<WinePrefix> At(const std::string& root);

    const std::string& Root() const { return m_root; }

    // "C:\ZAQ\out" for a folder below the target of c:; of several drives the one with the
    // longest matching target wins. nullopt for a path outside every drive.
    std::optional<std::string> ToWindows(const std::string& linuxPath) const;
    // The Linux path of a drive-letter path, each part matched without regard to case as
    // Windows does; parts that do not exist yet are taken as written. nullopt for a path
    // without a known drive (relative, UNC).
    std::optional<std::string> ToLinux(std::string_view windowsPath) const;

private:
    struct Drive {
        char letter;         // upper case
        std::string target;  // canonical, without a trailing '/' except for "/"
    };

    explicit WinePrefix(std::string root) : m_root(std::move(root)) {}
    void ReadDrives();

    std::string m_root;
    std::vector<Drive> m_drives;
};

}  // namespace zaq
