#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

namespace zaq {

// Dialog units to pixels the way Windows converts them for a dialog font: a horizontal unit
// is a quarter of the font's average character width, a vertical one an eighth of its height,
// and every coordinate is rounded on its own.
class CDialogUnits {
public:
    static CDialogUnits ForFont(const QFont& font);

    // The font's dialog base units in pixels: the average character width and the height.
    int baseWidth() const { return m_baseWidth; }
    int baseHeight() const { return m_baseHeight; }

    int x(int units) const;
    int y(int units) const;
    QSize size(int width, int height) const;
    QRect rect(int x, int y, int width, int height) const;

private:
    CDialogUnits(int baseWidth, int baseHeight);

    int m_baseWidth;
    int m_baseHeight;
};

}  // namespace zaq
