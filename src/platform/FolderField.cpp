/*
 * Translates between a path field and the folder chooser, through the Wine prefix when there is
 * one, and returns a folder the field cannot take together with the reason.
 */
#include "platform/FolderField.h"

#include "platform/Encoding.h"

namespace zaq {

std::string FolderChooserStart(std::string_view fieldText, const std::optional<WinePrefix>& wine) {
    if (wine && !fieldText.empty()) {
        return wine->ToLinux(fieldText).value_or(std::string());
    }
    return std::string(fieldText);
}

FieldFolder FieldFolderFor(const std::string& chosen, const std::optional<WinePrefix>& wine) {
    std::string path = chosen;
    if (wine) {
        std::optional<std::string> windows = wine->ToWindows(chosen);
        if (!windows) {
            return {chosen, FolderRefusal::OutsideWineDrives};
        }
        path = std::move(*windows);
    }
    const std::optional<std::string> cp1251 = Utf8ToCp1251Exact(path);
    if (!cp1251) {
        return {std::move(path), FolderRefusal::NotCp1251};
    }
    // Counted in cp1251, one byte a character: 200 Cyrillic letters fit, though they take 400
    // bytes in UTF-8.
    if (cp1251->size() > kFolderFieldLength) {
        return {std::move(path), FolderRefusal::TooLong};
    }
    return {std::move(path), FolderRefusal::None};
}

}  // namespace zaq
