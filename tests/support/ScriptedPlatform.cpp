/*
 * Stands in for the real platform during a test: every call is recorded in a public member, then
 * answered from a queue or a preset value. The constructor remembers the platform it replaces and
 * the destructor puts it back, so nested instances must end in reverse order.
 */
#include "ScriptedPlatform.h"

namespace zaq::test {
namespace {

// An empty queue and a queued nullopt look the same to the caller, so a "cancelled" can be placed
// between two real answers.
std::optional<std::string> Next(std::deque<std::optional<std::string>>& queue) {
    if (queue.empty()) {
        return std::nullopt;
    }
    auto value = queue.front();
    queue.pop_front();
    return value;
}

}  // namespace

ScriptedPlatform::ScriptedPlatform() : m_previous(&CurrentPlatform()) {
    InstallPlatform(this);
}

ScriptedPlatform::~ScriptedPlatform() {
    InstallPlatform(m_previous);
}

MessageAnswer ScriptedPlatform::ShowMessage(const MessageBoxRequest& request) {
    boxes.push_back(request);
    // A queued answer is returned as it is, without a check that the box offers such a button.
    if (!answers.empty()) {
        MessageAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    switch (request.buttons) {
        case MessageButtons::YesNo:
        case MessageButtons::YesNoCancel:
            return MessageAnswer::Yes;
        case MessageButtons::Ok:
        case MessageButtons::OkCancel:
            break;
    }
    return MessageAnswer::Ok;
}

void ScriptedPlatform::AppendReport(std::string_view text) {
    report += text;
    reportCalls.emplace_back(text);
}

std::optional<std::string> ScriptedPlatform::ChooseFolder(std::string_view title,
                                                          std::string_view initialPath) {
    folderTitles.emplace_back(title);
    folderInitialPaths.emplace_back(initialPath);
    return Next(folders);
}

std::optional<std::string> ScriptedPlatform::ChooseOpenFile(const FileDialogRequest& request) {
    fileRequests.push_back(request);
    return Next(openFiles);
}

std::optional<std::string> ScriptedPlatform::ChooseSaveFile(const FileDialogRequest& request) {
    // Open and save requests share one list, which keeps their order, while their results come
    // from separate queues.
    fileRequests.push_back(request);
    return Next(saveFiles);
}

bool ScriptedPlatform::OpenOdbcAdministrator() {
    ++administratorCalls;
    return administratorResult;
}

}  // namespace zaq::test
