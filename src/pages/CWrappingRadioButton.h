#pragma once

#include <QRadioButton>

namespace zaq {

// A radio button whose caption breaks between words onto as many lines as its width needs,
// as the multi-line buttons of Windows do; text() keeps the caption as given. The whole
// button takes clicks, the lines below the indicator too.
class CWrappingRadioButton : public QRadioButton {
public:
    CWrappingRadioButton(const QString& caption, QWidget* parent);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // As narrow as the longest word allows.
    QSize minimumSizeHint() const override;

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    void paintEvent(QPaintEvent* event) override;

private:
    // The indicator and the gaps beside the caption.
    int overhead() const;
};

}  // namespace zaq
