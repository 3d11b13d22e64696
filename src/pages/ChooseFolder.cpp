#include "pages/ChooseFolder.h"

#include <QString>

#include "pages/DialogFields.h"
#include "platform/Encoding.h"
#include "platform/Platform.h"
#include "platform/ProcessInfo.h"
#include "platform/WinePrefix.h"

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
    // ZAQ under Wine opens Windows paths: the settings of a prefix hold them both ways.
    const std::optional<zaq::WinePrefix> wine =
        zaq::WinePrefix::Containing(zaq::WindowsDirectory());
    std::string start(initialPath);
    if (wine && !start.empty()) {
        start = wine->ToLinux(start).value_or(std::string());
    }
    std::optional<std::string> chosen = zaq::CurrentPlatform().ChooseFolder(kTitle, start);
    if (!chosen || chosen->empty()) {
        return {};
    }
    if (wine) {
        std::optional<std::string> windows = wine->ToWindows(*chosen);
        if (!windows) {
            zaq::ShowMessage(
                "Выбранный каталог лежит вне дисков Wine, поэтому ZAQ не сможет "
                "его открыть:\r\n" +
                    *chosen + "\r\n\r\n" + Unchanged(field) +
                    " Выберите каталог на одном из дисков (" + wine->Root() + "/dosdevices).",
                kTitle, zaq::MessageIcon::Warning, zaq::MessageButtons::Ok,
                zaq::MessageOwner::ActiveWindow);
            return {};
        }
        chosen = std::move(windows);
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
