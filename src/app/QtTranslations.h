#pragma once

class QCoreApplication;

namespace zaq {

// Qt's own texts (the standard buttons, file dialogs, edit menus) in Russian, whatever the
// system locale: the program's own texts are Russian and must not meet "Cancel" and "Yes".
// False when Qt's Russian translations are not installed.
bool InstallRussianTranslations(QCoreApplication& app);

}  // namespace zaq
