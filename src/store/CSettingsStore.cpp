#include "store/CSettingsStore.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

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
#include "settings/SettingsMerge.h"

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
    // Only the record's sections: the rest of a large file is never read.
    Result<std::optional<ProfileFile>> local =
        ProfileFile::LoadSections(m_localFile, SettingsSections());
    Result<std::optional<ProfileFile>> windows =
        ProfileFile::LoadSections(m_windowsFile, SettingsSections());
    // The file that is saved is the base of the save's merge, also when the local file is
    // what the window shows.
    m_windowsRead.reset();
    if (windows.ok() && windows->has_value()) {
        m_windowsRead = std::move(**windows);
    }
    // A file that exists but cannot be read yields the defaults of every key, as the profile
    // calls give them; the caller says why. A window filled from no file has no file as its
    // base either: nothing the file holds was on screen, so a save writes only what the
    // operator changes and takes everything else, lists too, as the file has it then.
    const ProfileFile empty;
    if (!local.ok()) {
        ReadSettingsFile(empty, settings);
        m_readError = local.error();
        m_windowsRead = empty;
        return Source::LocalFile;
    }
    if (local->has_value()) {
        ReadSettingsFile(**local, settings);
        return Source::LocalFile;
    }
    if (!windows.ok()) {
        ReadSettingsFile(empty, settings);
        m_readError = windows.error();
        m_windowsRead = empty;
        return Source::WindowsDirectoryFile;
    }
    if (m_windowsRead) {
        ReadSettingsFile(*m_windowsRead, settings);
        return Source::WindowsDirectoryFile;
    }
    m_windowsRead = empty;
    return Source::Defaults;
}

void CSettingsStore::RememberAsLoaded(Source source) {
    RememberSettingsAsLoaded();
    if (source == Source::LocalFile && m_windowsRead) {
        // Every value the window shows that differs from the saved file is the operator's.
        Settings& settings = GlobalSettings();
        Settings& base = SettingsAsLoaded();
        base = Settings{};
        ReadSettingsFile(*m_windowsRead, base);
        if (settings.connectionFromCommandLine) {
            base.dataSource = settings.dataSource;
            base.user = settings.user;
            base.password = settings.password;
        }
        MatchOrigins(settings, base);
    }
    RememberSettingsFileAsLoaded(m_windowsRead ? &*m_windowsRead : nullptr);
    m_windowsRead.reset();
}

CSettingsStore::Source CSettingsStore::ReadFromFiles() {
    const Source source = ReadFirstFile();
    if (source == Source::Defaults) {
        Settings& settings = GlobalSettings();
        settings.dataSource = kFactoryDataSource;
        settings.user = kFactoryUser;
        settings.password = kFactoryPassword;
    }
    RememberAsLoaded(source);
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
    m_windowsRead = std::move(**loaded);
    RememberAsLoaded(Source::WindowsDirectoryFile);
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
    const Source source = ReadFirstFile();
    Settings& settings = GlobalSettings();
    settings.dataSource = dataSource;
    settings.user = user;
    settings.password = password;
    settings.connectionFromCommandLine = true;
    // Remembered as given, so a save that leaves them alone keeps the file's spelling rather
    // than the upper-cased copy.
    RememberAsLoaded(source);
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

bool CSettingsStore::SaveSettings(const std::string& path, MergeScope scope) {
    const std::string file = ResolvePath(path);
    Settings& settings = GlobalSettings();
    const Settings& loaded = SettingsAsLoaded();
    std::vector<std::string> overlaps;
    std::optional<ProfileFile> savedFile;
    // The operator's changes go onto the file as it is now, not as it was read at start.
    Result<UpdateOutcome> saved = UpdateFile(file, [&](std::string current) -> Result<std::string> {
        try {
            ProfileFile profile(std::move(current));
            Result<std::vector<std::string>> merged =
                MergeSettings(MergeBase{loaded, SettingsFileAsLoaded()}, settings, profile, scope);
            if (!merged) {
                return merged.error();
            }
            overlaps = std::move(*merged);
            std::string bytes = profile.bytes();
            savedFile.emplace(std::move(profile));
            return bytes;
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
    TakeSavedFile(std::move(*savedFile));
    std::string text = "Настройки сохранены!";
    if (!overlaps.empty()) {
        // Where both changed the same thing the operator's version was saved.
        text += "\r\nИзменения другой программы объединены с вашими: ";
        for (std::size_t i = 0; i < overlaps.size(); ++i) {
            text += (i == 0 ? "" : ", ") + overlaps[i];
        }
        text += ".";
    }
    ShowMessage(std::move(text), kSaveCaption, MessageIcon::Information, MessageButtons::Ok,
                MessageOwner::None);
    return true;
}

void CSettingsStore::TakeSavedFile(ProfileFile saved) {
    Settings& settings = GlobalSettings();
    const Settings& loaded = SettingsAsLoaded();
    // A connection the command line gave and the save left alone stays what the window uses.
    const bool keepConnection =
        settings.connectionFromCommandLine && settings.dataSource == loaded.dataSource &&
        settings.user == loaded.user && settings.password == loaded.password;
    auto fresh = std::make_unique<Settings>();
    ReadSettingsFile(saved, *fresh);
    fresh->restrictedMode = settings.restrictedMode;
    // A text the reader trims (blanks, quotes) stays as the operator left it: the file holds it.
    for (const SettingsKey& key : SettingsKeys()) {
        const std::string shown = FormatValue(settings, key);
        if (!IsNumber(key) && shown != FormatValue(*fresh, key) &&
            ProfileValue(shown) == FormatValue(*fresh, key)) {
            StoreText(*fresh, key, shown);
        }
    }
    if (keepConnection) {
        fresh->dataSource = settings.dataSource;
        fresh->user = settings.user;
        fresh->password = settings.password;
        fresh->connectionFromCommandLine = true;
    }
    settings = *fresh;
    RememberSettingsAsLoaded();
    RememberSettingsFileAsLoaded(&saved);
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
