#include "app/CDialogStyle.h"

namespace zaq {

int CDialogStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returnData) const {
    // Off, the box's popup is a plain list below it that keeps to the box's
    // maxVisibleItems; on, the whole list is laid over the box and the screen's height.
    if (hint == SH_ComboBox_Popup) {
        return 0;
    }
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

}  // namespace zaq
