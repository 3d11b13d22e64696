#include "platform/FileErrors.h"

#include <locale.h>

#include <cstring>

namespace zaq {

namespace {

// The operator reads every message in Russian, whatever locale the program was started in.
// glibc's own Russian catalogue gives the words (UTF-8, as every message text is); without
// that locale installed they stay the system's default ones.
locale_t RussianMessages() {
    static const locale_t russian = newlocale(LC_ALL_MASK, "ru_RU.UTF-8", locale_t{});
    return russian;
}

}  // namespace

std::string Reason(int error) {
    if (const locale_t russian = RussianMessages()) {
        return strerror_l(error, russian);
    }
    return std::strerror(error);
}

Error FileFailure(const std::string& path, const std::string& what) {
    return Error{path + ": " + what};
}

Error SystemFailure(const std::string& path, int error) {
    return FileFailure(path, Reason(error));
}

Error FileTooLarge(const std::string& path, std::uint64_t size) {
    return FileFailure(path, "файл слишком велик для файла настроек (" + std::to_string(size) +
                                 " байт, допустимо не более " +
                                 std::to_string(kMaxSettingsFileSize) + " байт, " +
                                 std::to_string(kMaxSettingsFileSize >> 20) + " МиБ)");
}

Error OutOfMemory(const std::string& path) {
    return FileFailure(path, "не хватает памяти для файла");
}

}  // namespace zaq
