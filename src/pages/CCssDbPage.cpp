#include "pages/CCssDbPage.h"

namespace zaq {

CCssDbPage::CCssDbPage(QWidget* parent) : CDbPage(Database::Css, parent) {}

void CCssDbPage::initialise() {
    // The settings are loaded by the ZAQ database page before this one exists.
    fill();
    lockInRestrictedMode();
}

}  // namespace zaq
