#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QLineEdit;

namespace zaq {

// Keeps an edit to text that its cp1251 field can hold. A change that brings in a character
// cp1251 lacks (typed, pasted, or set by the program, a chooser's result included) is refused
// with a message naming the field, and the edit goes back to the text it had: nothing can
// reach the settings as '?'. Optionally the deletion marker of the lists is refused too.
// Every accepted change goes on to the handler given.
//
// The field's name in messages is the caption of the label whose buddy the edit is.
class CFieldEditGuard : public QObject {
    Q_OBJECT

public:
    enum class Marker { Allowed, Refused };
    using Accepted = std::function<void(const QString&)>;

    // Lives as long as the edit; connect no other handler of the edit's text changes that
    // must not see refused text.
    static CFieldEditGuard* Attach(QLineEdit* edit, Accepted accepted = {},
                                   Marker marker = Marker::Allowed);

    // Sets the edit's text from the settings, past the checks and the handler: what the file
    // holds is shown as it is.
    void fill(const QString& text);

private:
    CFieldEditGuard(QLineEdit* edit, Accepted accepted, Marker marker);
    void onTextChanged(const QString& text);
    void restore(const QString& refused);

    QLineEdit* m_edit;
    Accepted m_accepted;
    Marker m_marker;
    QString m_text;
    // Set while the guard itself sets the edit's text. A flag rather than a QSignalBlocker:
    // only this guard must not judge that text, the edit's other listeners still hear of it.
    bool m_restoring = false;
};

// The caption of the label that names the edit, one line, without mnemonics; empty when no
// label has the edit as its buddy.
QString FieldCaption(const QLineEdit* edit);

}  // namespace zaq
