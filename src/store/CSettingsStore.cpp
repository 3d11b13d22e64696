#include "store/CSettingsStore.h"

#include <algorithm>
#include <new>

#include "db/DataSources.h"
#include "db/ProcessConnection.h"
#include "platform/AsciiCase.h"
#include "platform/Encoding.h"
#include "platform/FileNames.h"
#include "platform/FileUpdate.h"
#include "platform/Platform.h"
#include "platform/ProcessInfo.h"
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
    return ResolveFileName(DirectoryPart(path, ""), NamePart(path));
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

CSettingsStore::Source CSettingsStore::ReadFirstFile() {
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
        // profile calls give them; the caller says why.
        const ProfileFile empty;
        ReadSettingsFile(loaded.ok() ? **loaded : empty, settings);
        if (!loaded.ok()) {
            m_readError = loaded.error();
        }
        return source;
    }
    return Source::Defaults;
}

CSettingsStore::Source CSettingsStore::ReadFromFiles() {
    const Source source = ReadFirstFile();
    if (source == Source::Defaults) {
        Settings& settings = GlobalSettings();
        settings.dataSource = kFactoryDataSource;
        settings.user = kFactoryUser;
        settings.password = kFactoryPassword;
    }
    RememberSettingsAsLoaded();
    return source;
}

Result<bool> CSettingsStore::ReadWindowsDirectoryFile() {
    Result<std::optional<ProfileFile>> loaded =
        ProfileFile::LoadSections(m_windowsFile, SettingsSections());
    if (!loaded) {
        return loaded.error();
    }
    if (!loaded->has_value()) {
        return false;
    }
    ReadSettingsFile(**loaded, GlobalSettings());
    RememberSettingsAsLoaded();
    return true;
}

void CSettingsStore::ReadStartSettings() {
    std::string text = Utf8ToCp1251(CommandLineText());
    text.resize(std::min(text.size(), kCommandLineRoom));
    for (char& c : text) {
        c = UpperAscii(c);
    }
    std::string_view rest = text;
    if (!SkipPast(rest, "ODBC=")) {
        ReadFromFiles();
        return;
    }
    // The words name the connection only: every other setting still comes from the file,
    // or the first save would blank them all.
    FixedText<64> dataSource = FirstWord(rest);
    FixedText<64> user;
    FixedText<64> password;
    if (SkipPast(rest, "USER=")) {
        user = FirstWord(rest);
        if (SkipPast(rest, "PASSWORD=")) {
            password = FirstWord(rest);
        }
    }
    ReadFirstFile();
    Settings& settings = GlobalSettings();
    settings.dataSource = dataSource;
    settings.user = user;
    settings.password = password;
    // Remembered as given, so a save that leaves them alone keeps the file's spelling rather
    // than the upper-cased copy.
    RememberSettingsAsLoaded();
}

bool CSettingsStore::Load() {
    ReadStartSettings();
    if (m_readError) {
        ShowMessage("Не удалось прочитать файл настроек:\r\n" + m_readError->message,
                    "Чтение настроек...", MessageIcon::Error);
    }
    if (Connect(true, true)) {
        return true;
    }
    Disconnect();
    return false;
}

bool CSettingsStore::SaveSettings(const std::string& path) {
    const std::string file = ResolvePath(path);
    const Settings& settings = GlobalSettings();
    const Settings& loaded = SettingsAsLoaded();
    // The operator's changes go onto the file as it is now, not as it was read at start.
    Result<UpdateOutcome> saved = UpdateFile(file, [&](std::string current) -> Result<std::string> {
        try {
            ProfileFile profile(std::move(current));
            MergeSettingsFile(settings, loaded, profile);
            return profile.bytes();
        } catch (const std::bad_alloc&) {
            return Error{file + ": не хватает памяти для файла"};
        }
    });
    if (!saved) {
        SaveError("Не удалось сохранить настройки:\r\n" + saved.error().message);
        return false;
    }
    // Saving never creates the file: a missing one means the installation is not there.
    if (*saved == UpdateOutcome::Missing) {
        SaveError("Файл настроек не найден:\r\n" + file);
        return false;
    }
    RememberSettingsAsLoaded();
    ShowMessage("Настройки сохранены!", kSaveCaption, MessageIcon::Information, MessageButtons::Ok,
                MessageOwner::None);
    return true;
}

void CSettingsStore::EnumerateDataSources() {
    db::EnumerateDataSources(m_dataSources);
}

bool CSettingsStore::OpenOdbcAdministrator() {
    return db::OpenOdbcAdministrator();
}

bool CSettingsStore::Connect(bool report, bool zaqDatabase) {
    const Settings& settings = GlobalSettings();
    return db::Connect(
        zaqDatabase ? db::ConnectionValues{settings.dataSource.str(), settings.user.str(),
                                           settings.password.str()}
                    : db::ConnectionValues{settings.cssDataSource.str(), settings.cssUser.str(),
                                           settings.cssPassword.str()},
        report);
}

void CSettingsStore::Disconnect() {
    db::Disconnect();
}

}  // namespace zaq
