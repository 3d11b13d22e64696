/*
 * Gives a page test its own Windows and working directories and reset Settings, and puts the
 * working directory back afterwards. The helpers write and read the settings file as UTF-8 text,
 * send keys to widgets and record the tab order.
 */
#include "PageTest.h"

#include <unistd.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <climits>

#include "platform/Encoding.h"
#include "platform/ProcessInfo.h"
#include "settings/Settings.h"
#include "support/OdbcSandbox.h"

namespace zaq::test {

void PageTest::SetUp() {
    // Read here, before the test body, so a body that clears the flag comes too late.
    if (ownDataSources) {
        OdbcSandbox::Get().Define({}, {});
    }
    ResetGlobalSettings();
    RecordCommandLine({"zaqsettings"});
    m_windir.emplace("WINDIR", windows.path().c_str());
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof buffer)) {
        m_oldWorkingDirectory = buffer;
    }
    ASSERT_EQ(chdir(work.path().c_str()), 0);
}

void PageTest::TearDown() {
    // Leaves the work directory before its TempDir is destroyed. An empty string means getcwd
    // failed and there is nowhere to return to.
    if (!m_oldWorkingDirectory.empty()) {
        (void)chdir(m_oldWorkingDirectory.c_str());
    }
    m_windir.reset();
    ResetGlobalSettings();
}

// Takes plain \n line ends; a \r\n passed in would come out as \r\r\n.
void PageTest::writeSettingsFile(std::string_view utf8Lines, std::string_view name) {
    std::string text;
    for (char c : utf8Lines) {
        if (c == '\n') {
            text += "\r\n";
        } else {
            text += c;
        }
    }
    windows.write(name, Utf8ToCp1251(text));
}

std::string PageTest::settingsFile(std::string_view name) const {
    return Cp1251ToUtf8(windows.read(name));
}

std::string PageTest::fileValue(std::string_view section, std::string_view key) const {
    const std::string text = settingsFile();
    const std::string header = "[" + std::string(section) + "]\r\n";
    std::size_t at = text.find(header);
    if (at == std::string::npos) {
        return "<missing>";
    }
    at += header.size();
    const std::size_t end = std::min(text.find("\r\n[", at), text.size());
    while (at < end) {
        std::size_t lineEnd = text.find("\r\n", at);
        if (lineEnd == std::string::npos) {
            lineEnd = text.size();
        }
        const std::string_view line(text.data() + at, lineEnd - at);
        // Compares the key together with its equals sign, so DIR does not match a line DIRS=x.
        // Case counts here.
        if (line.substr(0, key.size() + 1) == std::string(key) + "=") {
            return std::string(line.substr(key.size() + 1));
        }
        at = lineEnd + 2;
    }
    return "<missing>";
}

void PageTest::type(QWidget* widget, const QString& text) {
    for (QChar c : text) {
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

std::vector<std::string> PageTest::tabOrder(QWidget* first, std::size_t count) {
    QWidget* window = first->window();
    window->show();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    first->setFocus(Qt::TabFocusReason);
    std::vector<std::string> order;
    // Stops after count + 1 names: with three widgets in the cycle and count 3 the list is first,
    // second, third, first. It also ends when nothing has the focus.
    for (QWidget* widget = QApplication::focusWidget(); widget && order.size() <= count;) {
        order.push_back(widget->objectName().toStdString());
        QTest::keyClick(widget, Qt::Key_Tab);
        widget = QApplication::focusWidget();
    }
    return order;
}

void PageTest::show(QWidget& page) {
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
}

}  // namespace zaq::test
