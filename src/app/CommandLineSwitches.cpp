#include "app/CommandLineSwitches.h"

#include <array>
#include <string_view>

#include "platform/AsciiCase.h"

namespace zaq {

namespace {

bool IsOneOf(std::string_view argument, const std::array<std::string_view, 3>& forms) {
    for (std::string_view form : forms) {
        if (EqualsIgnoringAsciiCase(argument, form)) {
            return true;
        }
    }
    return false;
}

constexpr std::array<std::string_view, 3> kCheckForms = {"chkdb", "/chkdb", "-chkdb"};
constexpr std::array<std::string_view, 3> kRestrictedForms = {"zaq", "/zaq", "-zaq"};

}  // namespace

CommandLineSwitches CommandLineSwitches::Read(const std::vector<std::string>& arguments) {
    CommandLineSwitches switches;
    // The walk starts at the program's own path, which matches a switch only when the
    // program was started under such a name.
    for (const std::string& argument : arguments) {
        if (IsOneOf(argument, kCheckForms)) {
            ++switches.checkRuns;
        } else if (IsOneOf(argument, kRestrictedForms)) {
            switches.restrictedMode = true;
        }
    }
    return switches;
}

}  // namespace zaq
