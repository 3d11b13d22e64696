#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "support/ScriptedPlatform.h"
#include "support/TempDir.h"

namespace zaq::test {

// A fresh process as the pages see it: initial Settings, every box and chooser scripted, and a
// Windows directory of its own whose zaq.ini the pages' "Сохранить" writes.
class SettingsPageTest : public ::testing::Test {
protected:
    SettingsPageTest();
    ~SettingsPageTest() override;

    void writeIni(std::string_view bytes) const;
    std::string ini() const;
    // The value of a key in the saved file (names without regard to case), nullopt if absent.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;

    // Texts of the boxes shown so far.
    std::vector<std::string> boxTexts() const;

    TempDir dir;
    ScopedEnv windir;
    ScriptedPlatform platform;
};

// The one box of a refused entry: a warning that names the field by its label in «».
void ExpectRefusedWithWarning(const ScriptedPlatform& platform, std::string_view label);

// The named child, failing the test when the page lacks it.
template <typename T>
T* Child(const QObject& parent, const char* name) {
    T* child = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << "no control named " << name;
    return child;
}

// Runs act on the next modal dialog as soon as it is open. A dialog that act leaves open is
// cancelled afterwards, so a test cannot hang. The script ends with its scope, so it cannot
// reach a dialog of a later test.
class DialogScript {
public:
    struct State {
        bool ran = false;
        bool ended = false;
    };
    explicit DialogScript(std::function<void(QDialog&)> act);
    ~DialogScript();
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;

    bool ran() const { return m_state->ran; }

private:
    std::shared_ptr<State> m_state;
};

// Clicks a push button, radio button or check box as the operator would.
void Click(QWidget* button);

}  // namespace zaq::test
