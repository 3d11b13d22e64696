#include "platform/FileErrors.h"

#include <cstring>

namespace zaq {

std::string Reason(int error) {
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
