#pragma once

#include <QList>

class QAbstractButton;

namespace zaq {

// Makes a group of radio buttons one tab stop on its selected button, as a Windows dialog's
// group is: Tab into the group lands on the selected button, the arrows move the selection
// inside it. Without a selection every button stays a tab stop until one is selected.
void KeepTabStopOnSelected(const QList<QAbstractButton*>& buttons);

}  // namespace zaq
