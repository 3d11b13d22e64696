/*
 * Provides a fixture with a zaq.ini of its own, readers for that file and the shown boxes, and
 * helpers that operate buttons and modal dialogs. A DialogScript has to exist before the click
 * that opens the dialog, since a modal dialog blocks the test; a timer then finds the dialog from
 * inside its event loop. Script and timer share one State, which outlives the script while a timer
 * still holds it.
 */
#include "SettingsPageTest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <sstream>

#include "settings/Settings.h"

namespace zaq::test {
namespace {

bool SameName(std::string_view a, std::string_view b) {
    // std::tolower is undefined for negative values, which a plain char above 0x7F can be, hence
    // the casts.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) {
        text.remove_suffix(1);
    }
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    return text;
}

// Looks again every 10 ms until a modal QDialog is active. The first call passes 200 tries, so it
// gives up after about two seconds and ran stays false.
void WaitForDialog(std::function<void(QDialog&)> act, std::shared_ptr<DialogScript::State> state,
                   int tries) {
    if (state->ended) {
        return;
    }
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) {
        if (tries > 0) {
            QTimer::singleShot(10, [act, state, tries] { WaitForDialog(act, state, tries - 1); });
        }
        return;
    }
    state->ran = true;
    state->ended = true;
    act(*dialog);
    // act may close the dialog but must not delete it, as it is used again here.
    if (dialog->isVisible()) {
        dialog->reject();
    }
}

}  // namespace

// windir is built from dir, so dir has to stay declared before it.
SettingsPageTest::SettingsPageTest() : windir("WINDIR", dir.path().c_str()) {
    ResetGlobalSettings();
    writeIni("[OTHER]\r\nKEEP=1\r\n");
}

SettingsPageTest::~SettingsPageTest() {
    ResetGlobalSettings();
}

void SettingsPageTest::writeIni(std::string_view bytes) const {
    dir.write("zaq.ini", bytes);
}

std::string SettingsPageTest::ini() const {
    return dir.read("zaq.ini");
}

std::optional<std::string> SettingsPageTest::value(std::string_view section,
                                                   std::string_view key) const {
    std::istringstream lines(ini());
    std::string line;
    bool inSection = false;
    while (std::getline(lines, line)) {
        const std::string_view text = Trimmed(line);
        if (!text.empty() && text.front() == '[') {
            const std::size_t close = text.find(']');
            // For [ZAQ] the bracket closes at 4, and substr(1, 3) gives ZAQ. A header without a
            // closing bracket belongs to no section.
            inSection =
                close != std::string_view::npos && SameName(text.substr(1, close - 1), section);
            continue;
        }
        const std::size_t equals = text.find('=');
        if (inSection && equals != std::string_view::npos &&
            SameName(Trimmed(text.substr(0, equals)), key)) {
            // A key with nothing after the equals sign gives an empty string, not nullopt. Spaces
            // right after the sign are kept.
            return std::string(text.substr(equals + 1));
        }
    }
    return std::nullopt;
}

void ExpectRefusedWithWarning(const ScriptedPlatform& platform, std::string_view label) {
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].icon, MessageIcon::Warning);
    EXPECT_NE(platform.boxes[0].text.find("«" + std::string(label) + "»"), std::string::npos)
        << platform.boxes[0].text;
}

std::vector<std::string> SettingsPageTest::boxTexts() const {
    std::vector<std::string> texts;
    for (const MessageBoxRequest& box : platform.boxes) {
        texts.push_back(box.text);
    }
    return texts;
}

DialogScript::DialogScript(std::function<void(QDialog&)> act) : m_state(std::make_shared<State>()) {
    QTimer::singleShot(0, [act, state = m_state] { WaitForDialog(act, state, 200); });
}

DialogScript::~DialogScript() {
    m_state->ended = true;
}

void Click(QWidget* button) {
    ASSERT_NE(button, nullptr);
    if (auto* abstract = qobject_cast<QAbstractButton*>(button)) {
        // Qt drops clicks on a disabled button silently, so the test would otherwise fail later
        // and less clearly.
        ASSERT_TRUE(abstract->isEnabled()) << abstract->objectName().toStdString();
    }
    // Radio buttons and check boxes take clicks on their indicator and caption, which a
    // stretched button's centre may miss.
    if (qobject_cast<QRadioButton*>(button) || qobject_cast<QCheckBox*>(button)) {
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(4, button->height() / 2));
        return;
    }
    QTest::mouseClick(button, Qt::LeftButton);
}

}  // namespace zaq::test
