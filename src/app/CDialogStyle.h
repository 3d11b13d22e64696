#pragma once

#include <QProxyStyle>

namespace zaq {

// The desktop's style with the behaviour of Windows dialogs where Qt's differs: a drop-down
// list opens below its box (not over it, as Fusion places it around the current item), as
// many rows high as the box allows, with a scroll bar for the rest.
//
// It also spares a message box the search of the fallback icon theme for an icon that theme
// does not hold: without a desktop theme Qt asks hicolor for each box icon and button icon
// file by file in every one of its hundreds of folders before taking its own icon.
class CDialogStyle : public QProxyStyle {
    Q_OBJECT

public:
    CDialogStyle();

    int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

}  // namespace zaq
