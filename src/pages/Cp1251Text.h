#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace zaq {

// The settings' cp1251 texts on the screen and back (platform/Encoding.h on QString). A
// character cp1251 lacks becomes '?' on the way back: the edits refuse such characters
// before that (CFieldEditGuard).
QString FromCp1251(std::string_view cp1251);
std::string ToCp1251(const QString& text);

}  // namespace zaq
