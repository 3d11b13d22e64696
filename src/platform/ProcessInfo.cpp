/*
 * Tells under what name, with what arguments and in which directories the program runs, from the
 * recorded command line, the environment and the system. The command line and the name override
 * are kept in unguarded process-wide variables, so they are to be set early, before other threads
 * ask; until then the arguments are empty.
 */
#include "ProcessInfo.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

#include "platform/FileNames.h"

namespace zaq {
namespace {

std::vector<std::string>& Arguments() {
    static std::vector<std::string> arguments;
    return arguments;
}

std::optional<std::string>& ProgramNameOverride() {
    static std::optional<std::string> name;
    return name;
}

std::string BaseNameWithoutExtension(std::string_view path) {
    std::string name(NamePart(path));
    // Cuts the last extension only: "zaq.tar.gz" gives "zaq.tar", while ".zaq" keeps its leading
    // dot and stays whole.
    if (auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) {
        name.erase(dot);
    }
    return name;
}

// An unset variable and an empty one look the same to the callers, which then try the next source.
std::string EnvOrEmpty(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

}  // namespace

void RecordCommandLine(int argc, const char* const* argv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.emplace_back(argv[i] ? argv[i] : "");
    }
    RecordCommandLine(std::move(arguments));
}

void RecordCommandLine(std::vector<std::string> arguments) {
    Arguments() = std::move(arguments);
}

const std::vector<std::string>& CommandLineArguments() {
    return Arguments();
}

std::string CommandLineText() {
    std::string text;
    const auto& arguments = Arguments();
    // Starts at 1 to leave out the program's own name.
    for (size_t i = 1; i < arguments.size(); ++i) {
        if (i > 1) {
            text.push_back(' ');
        }
        text += arguments[i];
    }
    return text;
}

std::string WindowsDirectory() {
    if (std::string windir = EnvOrEmpty("WINDIR"); !windir.empty()) {
        return windir;
    }
    // ZAQ itself runs under Wine: its Windows directory is the prefix's.
    if (std::string prefix = EnvOrEmpty("WINEPREFIX"); !prefix.empty()) {
        return prefix + "/drive_c/windows";
    }
    const std::string home = EnvOrEmpty("HOME");
    const std::string config = EnvOrEmpty("XDG_CONFIG_HOME");
    const std::string own = (config.empty() ? home + "/.config" : config) + "/zaq";
    const std::string wine = home + "/.wine/drive_c/windows";
    auto holdsSettings = [](const std::string& directory) {
        return FileExists(ResolveFileName(directory, "ZAQ.ini"));
    };
    // The Wine directory is taken only when it has the settings file and the program's own has
    // not; with both or neither, the own one wins.
    if (!holdsSettings(own) && holdsSettings(wine)) {
        return wine;
    }
    return own;
}

std::string WorkingDirectory() {
    std::string buffer(4096, '\0');
    // A path too long for the buffer doubles it, 4096 to 8192 and so on; another failure, such as
    // a removed directory, gives ".".
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            return ".";
        }
        buffer.resize(buffer.size() * 2);
    }
    buffer.resize(buffer.find('\0'));
    return buffer;
}

std::string ProgramName() {
    // Tests whether a name was set, not its text, so an empty override counts too.
    if (ProgramNameOverride()) {
        return *ProgramNameOverride();
    }
    return ExecutableName();
}

std::string ExecutableName() {
    std::string exe(4096, '\0');
    // readlink adds no NUL, so its result sets the length. On failure the first recorded argument
    // is used, then a fixed name.
    ssize_t length = readlink("/proc/self/exe", exe.data(), exe.size() - 1);
    if (length > 0) {
        exe.resize(static_cast<size_t>(length));
        return BaseNameWithoutExtension(exe);
    }
    if (!Arguments().empty()) {
        return BaseNameWithoutExtension(Arguments().front());
    }
    return "zaqsettings";
}

void SetProgramName(std::string name) {
    ProgramNameOverride() = std::move(name);
}

}  // namespace zaq
