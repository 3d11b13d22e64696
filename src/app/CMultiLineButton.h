#pragma once

#include <QPushButton>
#include <QString>

namespace zaq {

// A push button whose caption breaks between words onto as many lines as its width needs.
// text() holds the broken caption; caption(), for the tests, the one it was given.
class CMultiLineButton : public QPushButton {
    Q_OBJECT

public:
    explicit CMultiLineButton(const QString& caption, QWidget* parent = nullptr);

    QString caption() const { return m_caption; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void breakCaption();

    QString m_caption;
};

}  // namespace zaq
