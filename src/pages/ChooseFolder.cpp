/*
 * Asks the operator for a folder and returns its path in the form a settings field holds, or an
 * empty string if there is none. The starting path and the answer are both converted with the same
 * Wine prefix, if the Windows directory lies in one. A cancelled chooser returns silently and a
 * refused folder after a warning with the reason; the caller gets the same empty string either
 * way.
 */
#include "pages/ChooseFolder.h"

#include <QString>

#include "pages/DialogFields.h"
#include "platform/FolderField.h"
#include "platform/Platform.h"
#include "platform/ProcessInfo.h"
#include "platform/WinePrefix.h"

namespace zaq {

namespace {

constexpr const char* kTitle = "Выбор каталога";

// An empty field name gives a sentence without a name, so that no empty quotation marks appear in
// the warning.
std::string Unchanged(std::string_view field) {
    return field.empty() ? std::string("Поле оставлено без изменений.")
                         : "Поле «" + std::string(field) + "» оставлено без изменений.";
}

void Warn(const std::string& text) {
    ShowMessage(text, kTitle, MessageIcon::Warning, MessageButtons::Ok, MessageOwner::ActiveWindow);
}

}  // namespace

std::string ChooseFolder(std::string_view initialPath, std::string_view field) {
    const std::optional<WinePrefix> wine = WinePrefix::Containing(WindowsDirectory());
    const std::optional<std::string> chosen =
        CurrentPlatform().ChooseFolder(kTitle, FolderChooserStart(initialPath, wine));
    if (!chosen || chosen->empty()) {
        return {};
    }
    const FieldFolder folder = FieldFolderFor(*chosen, wine);
    switch (folder.refusal) {
        case FolderRefusal::None:
            // This is the path as converted for the field, not the chooser's own answer.
            return folder.path;
        case FolderRefusal::OutsideWineDrives:
            Warn(
                "Выбранный каталог лежит вне дисков Wine, поэтому ZAQ не сможет "
                "его открыть:\r\n" +
                folder.path + "\r\n\r\n" + Unchanged(field) +
                " Выберите каталог на одном из дисков (" + wine->Root() + "/dosdevices).");
            return {};
        case FolderRefusal::NotCp1251: {
            // If no character can be named, the warning speaks of one outside UTF-8 instead.
            const QString character = CharacterWithoutCp1251(QString::fromStdString(folder.path));
            Warn("Путь к выбранному каталогу содержит символ " +
                 (character.isEmpty() ? std::string("вне кодировки UTF-8")
                                      : character.toStdString()) +
                 ", которого нет в кодировке Windows-1251, в которой ZAQ хранит "
                 "настройки:\r\n" +
                 folder.path + "\r\n\r\n" + Unchanged(field) + " Выберите другой каталог.");
            return {};
        }
        case FolderRefusal::TooLong:
            Warn("Путь к выбранному каталогу длиннее 255 символов:\r\n" + folder.path + "\r\n\r\n" +
                 Unchanged(field) + " Выберите каталог с более коротким путём.");
            return {};
    }
    // Each refusal listed above returns by itself; this line covers a value outside the list.
    return {};
}

}  // namespace zaq
