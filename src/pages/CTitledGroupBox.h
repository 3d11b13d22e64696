#pragma once

#include <QGroupBox>

namespace zaq {

// A group box whose minimum width is what the style needs to draw its title whole. Qt's own
// minimum adds a margin of its own on top, which makes a title nearly as wide as its page
// look too wide for it; a smaller font would then be the only way to keep the page's size.
class CTitledGroupBox : public QGroupBox {
public:
    CTitledGroupBox(const QString& title, QWidget* parent);

    QSize minimumSizeHint() const override;
};

}  // namespace zaq
