#pragma once

#include <QFontMetrics>
#include <QSize>
#include <QString>
#include <QWidget>

namespace zaq::test {

// Dialog units to pixels of the widget's font, as Windows converts them: a quarter of the
// average width of the 52 letters, an eighth of the font's height, halves rounded up.
inline QSize TemplatePixels(const QWidget& widget, int width, int height) {
    const QFontMetrics metrics(widget.font());
    const int sum = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    const int average = (sum / 26 + 1) / 2;
    return QSize((width * average + 2) / 4, (height * metrics.height() + 4) / 8);
}

}  // namespace zaq::test
