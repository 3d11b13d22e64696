/*
 * Converts cp1251 settings text to QString and back, with UTF-8 as the step between.
 */
#include "pages/Cp1251Text.h"

#include "platform/Encoding.h"

namespace zaq {

QString FromCp1251(std::string_view cp1251) {
    return QString::fromStdString(Cp1251ToUtf8(cp1251));
}

std::string ToCp1251(const QString& text) {
    return Utf8ToCp1251(text.toStdString());
}

}  // namespace zaq
