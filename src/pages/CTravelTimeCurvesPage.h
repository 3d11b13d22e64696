#pragma once

#include "pages/CSettingsPage.h"

class QComboBox;
class QPushButton;

namespace zaq {

class CFieldEditGuard;
class CPathEdit;

// "Годографы": the travel-time curves, the current one (N#, 65535 when none), the directory of
// the current curve and the default directory for new ones. While no curve is selected the
// directory edit is empty and disabled, so typing cannot change a curve.
//
// Controls by object name: drop-down list "curves", "add", "remove", edit "curveDirectory" with
// "curveDirectoryBrowse", edit "defaultDirectory" with "defaultDirectoryBrowse", "save".
class CTravelTimeCurvesPage : public CSettingsPage {
    Q_OBJECT

public:
    explicit CTravelTimeCurvesPage(QWidget* parent = nullptr);

    void initialise() override;

private:
    void applySelection();
    void onAdd();
    void onRemove();
    void onCurveDirectoryEdited(const QString& text);

    QComboBox* m_curves = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_remove = nullptr;
    CPathEdit* m_curveDirectory = nullptr;
    CFieldEditGuard* m_curveDirectoryGuard = nullptr;
    CPathEdit* m_defaultDirectory = nullptr;
};

}  // namespace zaq
