#pragma once

#include <string>

namespace zaq::db {

// Overwrites every byte the string holds, its spare capacity too, with zeros that the
// compiler may not leave out because the memory is freed next, and leaves it empty. For the
// copies of a password.
void WipeText(std::string& text);

}  // namespace zaq::db
