#include "pages/ChooseFolder.h"

#include "platform/Encoding.h"
#include "platform/Platform.h"

namespace {

// The path fields hold 256 bytes with the NUL.
constexpr std::size_t kMaxPath = 255;

}  // namespace

std::string ChooseFolder(std::string_view initialPath) {
    std::optional<std::string> chosen =
        zaq::CurrentPlatform().ChooseFolder("Выбор каталога", initialPath);
    if (!chosen || chosen->empty()) {
        return {};
    }
    const std::string cp1251 = zaq::Utf8ToCp1251(*chosen);
    if (zaq::Cp1251ToUtf8(cp1251) != *chosen) {
        zaq::ShowMessage(
            "Путь к выбранному каталогу содержит символы, которые ZAQ не сможет "
            "прочитать:\r\n" +
                *chosen + "\r\n\r\nВыберите другой каталог.",
            "Выбор каталога", zaq::MessageIcon::Warning);
        return {};
    }
    if (cp1251.size() > kMaxPath) {
        zaq::ShowMessage("Путь к выбранному каталогу длиннее 255 символов:\r\n" + *chosen +
                             "\r\n\r\nВыберите каталог с более коротким путём.",
                         "Выбор каталога", zaq::MessageIcon::Warning);
        return {};
    }
    return *chosen;
}
