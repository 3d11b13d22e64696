#include "pages/RadioTabStop.h"

#include <QAbstractButton>
#include <QObject>

namespace zaq {

void KeepTabStopOnSelected(const QList<QAbstractButton*>& buttons) {
    // Qt itself keeps the tab stop on the button that last had the focus, which before the
    // first focus is the first button of the group, selected or not.
    for (QAbstractButton* button : buttons) {
        QObject::connect(button, &QAbstractButton::toggled, button, [buttons, button](bool on) {
            if (!on) {
                return;
            }
            for (QAbstractButton* other : buttons) {
                const Qt::FocusPolicy policy = other->focusPolicy();
                other->setFocusPolicy(other == button ? Qt::FocusPolicy(policy | Qt::TabFocus)
                                                      : Qt::FocusPolicy(policy & ~Qt::TabFocus));
            }
        });
    }
}

}  // namespace zaq
