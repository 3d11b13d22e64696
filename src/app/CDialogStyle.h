#pragma once

#include <QProxyStyle>

namespace zaq {

// The desktop's style with the behaviour of Windows dialogs where Qt's differs: a drop-down
// list opens below its box (not over it, as Fusion places it around the current item), as
// many rows high as the box allows, with a scroll bar for the rest.
class CDialogStyle : public QProxyStyle {
    Q_OBJECT

public:
    CDialogStyle() = default;

    int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};

}  // namespace zaq
