#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace zaq::test {

// Answers every box and chooser from a script and records what was asked, so tests run
// without a screen. Installs itself for its lifetime.
class ScriptedPlatform : public Platform {
public:
    ScriptedPlatform();
    ~ScriptedPlatform() override;

    MessageAnswer ShowMessage(const MessageBoxRequest& request) override;
    void AppendReport(std::string_view text) override;
    std::optional<std::string> ChooseFolder(std::string_view title,
                                            std::string_view initialPath) override;
    std::optional<std::string> ChooseOpenFile(const FileDialogRequest& request) override;
    std::optional<std::string> ChooseSaveFile(const FileDialogRequest& request) override;
    bool OpenOdbcAdministrator() override;

    // Queued answers are used first; then OK for OK boxes and Yes for questions.
    std::deque<MessageAnswer> answers;
    // Queued chooser results; an empty queue answers "cancelled".
    std::deque<std::optional<std::string>> folders;
    std::deque<std::optional<std::string>> openFiles;
    std::deque<std::optional<std::string>> saveFiles;
    bool administratorResult = false;

    std::vector<MessageBoxRequest> boxes;
    std::vector<std::string> folderTitles;
    std::vector<std::string> folderInitialPaths;
    std::vector<FileDialogRequest> fileRequests;
    int administratorCalls = 0;
    std::string report;
    std::vector<std::string> reportCalls;

private:
    Platform* m_previous = nullptr;
};

}  // namespace zaq::test
