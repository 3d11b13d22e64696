#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

// Dialog units to pixels the way Windows converts them for a dialog font: a horizontal unit
// is a quarter of the font's average character width, a vertical one an eighth of its height,
// and every coordinate is rounded on its own.
class CDialogUnits {
public:
    CDialogUnits(int baseWidth, int baseHeight);
    static CDialogUnits ForFont(const QFont& font);

    // The average character width: the 52 letters A–Z a–z measured together, divided by 52
    // and rounded, as Windows measures it.
    static int AverageCharWidth(const QFont& font);

    int baseWidth() const { return m_baseWidth; }
    int baseHeight() const { return m_baseHeight; }

    int x(int units) const;
    int y(int units) const;
    QSize size(int width, int height) const;
    QRect rect(int x, int y, int width, int height) const;

private:
    int m_baseWidth;
    int m_baseHeight;
};
