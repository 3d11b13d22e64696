#include "settings/CSettingsStore.h"

#include <algorithm>

#include "platform/Encoding.h"
#include "platform/FileNames.h"
#include "platform/Platform.h"
#include "platform/ProcessInfo.h"
#include "settings/DatabaseLink.h"
#include "settings/ProfileFile.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"

namespace zaq {

const char* const kFactoryDataSource = "ZAQ";
const char* const kFactoryUser = "ZAQ";
const char* const kFactoryPassword = "DFY";

namespace {

constexpr const char* kSaveCaption = "Сохранение настроек...";
// ZAQ keeps the command line in a working copy of 256 characters.
constexpr std::size_t kCommandLineRoom = 255;

// "dir/name" with name matched without regard to case, as the Windows file system does.
std::string ResolvePath(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ResolveFileName("", path);
    }
    return ResolveFileName(slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1));
}

std::string_view FirstWord(std::string_view text) {
    return text.substr(0, text.find(' '));
}

// Removes everything up to and including the first `word`; false when it is not there.
bool SkipPast(std::string_view& text, std::string_view word) {
    auto at = text.find(word);
    if (at == std::string_view::npos) {
        return false;
    }
    text.remove_prefix(at + word.size());
    return true;
}

void SaveError(std::string text) {
    ShowMessage(std::move(text), kSaveCaption, MessageIcon::Error);
}

}  // namespace

CSettingsStore::CSettingsStore()
    : m_windowsFile(ResolveFileName(WindowsDirectory(), "ZAQ.ini")),
      m_localFile(ResolveFileName(WorkingDirectory(), ProgramName() + ".ini")) {}

CSettingsStore::Source CSettingsStore::ReadFromFiles() {
    Settings& settings = GlobalSettings();
    for (const auto& [path, source] : {std::pair{&m_localFile, Source::LocalFile},
                                       std::pair{&m_windowsFile, Source::WindowsDirectoryFile}}) {
        // Only the record's sections: the rest of a large file is never read.
        Result<std::optional<ProfileFile>> loaded =
            ProfileFile::LoadSections(*path, SettingsSections());
        if (loaded.ok() && !loaded->has_value()) {
            continue;
        }
        // A file that exists but cannot be read yields the defaults of every key, as the
        // profile calls give them.
        const ProfileFile empty;
        ReadSettingsFile(loaded.ok() ? **loaded : empty, settings);
        return source;
    }
    settings.dataSource = kFactoryDataSource;
    settings.user = kFactoryUser;
    settings.password = kFactoryPassword;
    return Source::Defaults;
}

bool CSettingsStore::Load() {
    std::string text = Utf8ToCp1251(CommandLineText());
    text.resize(std::min(text.size(), kCommandLineRoom));
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    std::string_view rest = text;
    if (SkipPast(rest, "ODBC=")) {
        // Values from the command line replace any file: none is read, whatever happens.
        Settings& settings = GlobalSettings();
        settings.dataSource = FirstWord(rest);
        if (SkipPast(rest, "USER=")) {
            settings.user = FirstWord(rest);
            if (SkipPast(rest, "PASSWORD=")) {
                settings.password = FirstWord(rest);
            }
        }
    } else {
        ReadFromFiles();
    }
    if (Connect(true, true)) {
        return true;
    }
    Disconnect();
    return false;
}

bool CSettingsStore::SaveSettings(const std::string& path) {
    const std::string file = ResolvePath(path);
    Result<std::optional<ProfileFile>> loaded = ProfileFile::Load(file);
    if (!loaded.ok()) {
        SaveError("Не удалось прочитать файл настроек:\r\n" + loaded.error().message);
        return false;
    }
    // Saving never creates the file: a missing one means the installation is not there.
    if (!loaded->has_value()) {
        SaveError("Файл настроек не найден:\r\n" + file);
        return false;
    }
    ProfileFile& profile = **loaded;
    WriteSettingsFile(GlobalSettings(), profile);
    if (Status saved = profile.Save(file); !saved.ok()) {
        SaveError("Не удалось сохранить настройки:\r\n" + saved.error().message);
        return false;
    }
    ShowMessage("Настройки сохранены!", kSaveCaption, MessageIcon::Information, MessageButtons::Ok,
                MessageOwner::None);
    return true;
}

void CSettingsStore::EnumerateDataSources() {
    CurrentDatabaseLink().EnumerateDataSources(m_dataSources);
}

bool CSettingsStore::OpenOdbcAdministrator() {
    return CurrentDatabaseLink().OpenOdbcAdministrator();
}

bool CSettingsStore::Connect(bool report, bool zaqDatabase) {
    return CurrentDatabaseLink().Connect(report, zaqDatabase);
}

void CSettingsStore::Disconnect() {
    CurrentDatabaseLink().Disconnect();
}

}  // namespace zaq
