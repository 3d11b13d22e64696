/*
 * Watches a line edit and undoes any change whose text cannot be stored. The guard remembers the
 * last good text; each change is tested for characters, then for the deletion marker if asked, and
 * either becomes the new good text and goes to the handler or is rolled back with a message. A
 * flag keeps the guard from judging text it sets itself.
 */
#include "pages/CFieldEditGuard.h"

#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <algorithm>
#include <string>

#include "pages/Cp1251Text.h"
#include "pages/DialogFields.h"
#include "platform/Platform.h"
#include "settings/ListEditing.h"

namespace zaq {

namespace {

constexpr const char* kCaption = "Недопустимый символ";

std::string FieldPhrase(const QLineEdit* edit) {
    const QString caption = FieldCaption(edit);
    return caption.isEmpty() ? std::string("это поле") : "поле «" + caption.toStdString() + "»";
}

void Warn(const std::string& text) {
    ShowMessage(text, kCaption, MessageIcon::Warning, MessageButtons::Ok,
                MessageOwner::ActiveWindow);
}

}  // namespace

// The edit becomes the guard's parent and deletes it, so callers may ignore the returned pointer.
CFieldEditGuard* CFieldEditGuard::Attach(QLineEdit* edit, Accepted accepted, Marker marker) {
    return new CFieldEditGuard(edit, std::move(accepted), marker);
}

CFieldEditGuard::CFieldEditGuard(QLineEdit* edit, Accepted accepted, Marker marker)
    : QObject(edit),
      m_edit(edit),
      m_accepted(std::move(accepted)),
      m_marker(marker),
      m_text(edit->text()) {
    // textChanged, unlike textEdited, also reports text set by the program.
    connect(edit, &QLineEdit::textChanged, this, &CFieldEditGuard::onTextChanged);
}

void CFieldEditGuard::onTextChanged(const QString& text) {
    if (m_restoring) {
        return;
    }
    const QString character = CharacterWithoutCp1251(text);
    if (!character.isEmpty()) {
        // The good text is back before the message box opens, so the refused text does not stay in
        // the edit while the box waits.
        restore(text);
        // A password's characters stay off the screen.
        const std::string what = m_edit->echoMode() == QLineEdit::Normal
                                     ? "Символ " + character.toStdString()
                                     : std::string("Введённый символ");
        Warn(what + " нельзя сохранить в " + FieldPhrase(m_edit) +
             ": в кодировке Windows-1251, в которой ZAQ хранит настройки, его нет. "
             "В поле оставлен прежний текст.");
        return;
    }
    if (m_marker == Marker::Refused && ReadsAsDeletionMarker(ToCp1251(text))) {
        restore(text);
        Warn("Текст «KEY_FOR_DELETE» нельзя сохранить в " + FieldPhrase(m_edit) +
             ": им файл настроек помечает удалённые записи, и при сохранении эта запись "
             "пропала бы. В поле оставлен прежний текст.");
        return;
    }
    // Stored before the handler runs: if the handler sets the edit's text again, the nested call's
    // newer value is not overwritten.
    m_text = text;
    if (m_accepted) {
        m_accepted(text);
    }
}

void CFieldEditGuard::fill(const QString& text) {
    m_restoring = true;
    m_edit->setText(text);
    m_restoring = false;
    // onTextChanged returned early, so the fallback text is updated here.
    m_text = text;
}

void CFieldEditGuard::restore(const QString& refused) {
    // The cursor goes back to where the refused change began.
    const auto mismatch =
        std::mismatch(m_text.begin(), m_text.end(), refused.begin(), refused.end());
    // With "abc" kept and "abΩc" refused, the texts part at index 2 and the cursor goes there.
    const auto cursor = static_cast<int>(mismatch.first - m_text.begin());
    m_restoring = true;
    m_edit->setText(m_text);
    m_restoring = false;
    // Must come after setText, which moves the cursor to the end.
    m_edit->setCursorPosition(cursor);
}

QString FieldCaption(const QLineEdit* edit) {
    const QWidget* window = edit->window();
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (label->buddy() == edit) {
            // "&&" shows one ampersand; a single one marks the mnemonic and is not shown.
            const QString text = label->text().simplified();
            QString caption;
            // Skips an ampersand and takes whatever follows: "&Name" gives "Name", "A && B" gives
            // "A & B", and a lone one at the end stays.
            for (qsizetype i = 0; i < text.size(); ++i) {
                if (text[i] == QLatin1Char('&') && i + 1 < text.size()) {
                    ++i;
                }
                caption += text[i];
            }
            return caption;
        }
    }
    return {};
}

}  // namespace zaq
