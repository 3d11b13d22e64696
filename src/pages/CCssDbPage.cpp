#include "pages/CCssDbPage.h"

#include "store/CSettingsStore.h"

namespace zaq {

CCssDbPage::CCssDbPage(QWidget* parent) : CDbPage(Database::Css, parent) {}

void CCssDbPage::initialise() {
    // The settings are loaded by the ZAQ database page before this one exists.
    CSettingsStore store;
    showSettings(store);
    // The stored name becomes the selected item's, or empty for the blank item.
    applySelectionRule(true);
    lockInRestrictedMode();
}

}  // namespace zaq
