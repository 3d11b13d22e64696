/*
 * Builds the text in one pass, so a "%s" inside an argument is not expanded; a "%s" beyond the
 * last argument stays as written.
 */
#include "dbcheck/Format.h"

namespace zaq::dbcheck {

std::string Format(std::string_view format, std::initializer_list<std::string_view> args) {
    std::string out;
    auto arg = args.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's' &&
            arg != args.end()) {
            out += *arg++;
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

}  // namespace zaq::dbcheck
