#include "pages/ChooseFolder.h"

#include <QString>

#include "pages/DialogFields.h"
#include "platform/Encoding.h"
#include "platform/Platform.h"

namespace {

// The path fields hold 256 bytes with the NUL.
constexpr std::size_t kMaxPath = 255;
constexpr const char* kTitle = "Выбор каталога";

std::string Unchanged(std::string_view field) {
    return field.empty() ? std::string("Поле оставлено без изменений.")
                         : "Поле «" + std::string(field) + "» оставлено без изменений.";
}

}  // namespace

std::string ChooseFolder(std::string_view initialPath, std::string_view field) {
    std::optional<std::string> chosen = zaq::CurrentPlatform().ChooseFolder(kTitle, initialPath);
    if (!chosen || chosen->empty()) {
        return {};
    }
    const std::optional<std::string> cp1251 = zaq::Utf8ToCp1251Exact(*chosen);
    if (!cp1251) {
        const QString character = CharacterWithoutCp1251(QString::fromStdString(*chosen));
        zaq::ShowMessage("Путь к выбранному каталогу содержит символ " +
                             (character.isEmpty() ? std::string("вне кодировки UTF-8")
                                                  : character.toStdString()) +
                             ", которого нет в кодировке Windows-1251, в которой ZAQ хранит "
                             "настройки:\r\n" +
                             *chosen + "\r\n\r\n" + Unchanged(field) + " Выберите другой каталог.",
                         kTitle, zaq::MessageIcon::Warning, zaq::MessageButtons::Ok,
                         zaq::MessageOwner::ActiveWindow);
        return {};
    }
    if (cp1251->size() > kMaxPath) {
        zaq::ShowMessage("Путь к выбранному каталогу длиннее 255 символов:\r\n" + *chosen +
                             "\r\n\r\n" + Unchanged(field) +
                             " Выберите каталог с более коротким путём.",
                         kTitle, zaq::MessageIcon::Warning, zaq::MessageButtons::Ok,
                         zaq::MessageOwner::ActiveWindow);
        return {};
    }
    return *chosen;
}
