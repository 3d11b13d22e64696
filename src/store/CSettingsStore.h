#pragma once

#include <optional>
#include <string>

#include "db/DataSourceEntry.h"
#include "platform/Result.h"
#include "settings/ProfileFile.h"
#include "settings/SettingsMerge.h"

namespace zaq {

// Made by a handler when it needs one and dropped before it returns: it knows where the
// settings files are and holds the data-source list, never a setting or a connection.
class CSettingsStore {
public:
    // Forms both paths from the process facts of this moment.
    CSettingsStore();

    // The file that is saved, and read when there is no local one: <Windows dir>/ZAQ.ini,
    // matched without regard to case.
    const std::string& WindowsDirectoryFile() const { return m_windowsFile; }
    // <working dir>/<program name>.ini; read, never written.
    const std::string& LocalFile() const { return m_localFile; }

    // Fills the global Settings from the command line, a settings file or the defaults, then
    // connects to the ZAQ database with the report. True when that connection is open.
    bool Load();

    // The settings part of Load, without connecting: the connection words of the command
    // line for the three ZAQ connection values, the files (or defaults) for the rest.
    void ReadStartSettings();

    // Where ReadFromFiles took the settings from.
    enum class Source { LocalFile, WindowsDirectoryFile, Defaults };
    // The file part of Load, without connecting: the local file if it exists, else the
    // Windows-directory file, else the factory connection values. The Windows-directory
    // file as read is the base of the next save also when the local file is shown.
    Source ReadFromFiles();
    // Only the Windows-directory file, the one that is saved: false when there is none, an
    // Error when it exists but cannot be read.
    Result<bool> ReadWindowsDirectoryFile();
    // Why the file that ReadFromFiles or Load found could not be read; nullopt when it could.
    const std::optional<Error>& ReadError() const { return m_readError; }

    // Merges what the operator changed in the global Settings since they were loaded or last
    // saved with the existing file at path as it is now (settings/SettingsMerge.h), in one
    // replacement; the record and its base then become what the file holds. False (after an
    // error box) when the file is missing or could not be written.
    bool SaveSettings(const std::string& path, MergeScope scope = MergeScope::WholeRecord);

    // The data sources the driver manager knows, into DataSources().
    void EnumerateDataSources();
    bool OpenOdbcAdministrator();
    // The process connection, opened with the ZAQ database's connection settings
    // (zaqDatabase true) or the CSS database's, as the global Settings hold them now.
    static bool Connect(bool report, bool zaqDatabase);
    static void Disconnect();

    const DataSourceList& DataSources() const { return m_dataSources; }

private:
    // The local file, else the Windows-directory file, into the global Settings; Defaults
    // when neither exists (the record is then left alone).
    Source ReadFirstFile();
    // The record as read becomes the base of the next save, with the Windows-directory file
    // that ReadFirstFile found.
    void RememberAsLoaded(Source source);
    // The record and the base become what a save put into the file.
    static void TakeSavedFile(ProfileFile saved);

    std::string m_windowsFile;
    std::string m_localFile;
    DataSourceList m_dataSources{};
    std::optional<Error> m_readError;
    // Between ReadFirstFile and RememberAsLoaded: the keys the base of the next save holds,
    // the Windows-directory file as read or none (no file, or none could be read); nullopt
    // when the local file is shown and the Windows-directory file could not be read.
    std::optional<ProfileFile> m_windowsRead;
};

// The factory password of the ZAQ connection, used when no settings file exists.
extern const char* const kFactoryPassword;
// The factory data source and user of the ZAQ connection.
extern const char* const kFactoryDataSource;
extern const char* const kFactoryUser;

}  // namespace zaq
