#include "pages/CDialogUnits.h"

#include <QFontMetrics>
#include <QString>

namespace zaq {

namespace {

// MulDiv: the product divided with rounding half away from zero.
int MulDiv(int value, int numerator, int denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : (product - half) / denominator);
}

// The average character width: the 52 letters A–Z a–z measured together, divided by 52 and
// rounded, as Windows measures it.
int AverageCharWidth(const QFont& font) {
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return (width / 26 + 1) / 2;
}

}  // namespace

CDialogUnits::CDialogUnits(int baseWidth, int baseHeight)
    : m_baseWidth(baseWidth), m_baseHeight(baseHeight) {}

CDialogUnits CDialogUnits::ForFont(const QFont& font) {
    return CDialogUnits(AverageCharWidth(font), QFontMetrics(font).height());
}

int CDialogUnits::x(int units) const {
    return MulDiv(units, m_baseWidth, 4);
}

int CDialogUnits::y(int units) const {
    return MulDiv(units, m_baseHeight, 8);
}

QSize CDialogUnits::size(int width, int height) const {
    return QSize(x(width), y(height));
}

QRect CDialogUnits::rect(int left, int top, int width, int height) const {
    return QRect(x(left), y(top), x(width), y(height));
}

}  // namespace zaq
