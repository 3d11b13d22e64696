#pragma once

#include "pages/CSettingsPage.h"

class QCheckBox;
class QRadioButton;

namespace zaq {

class CPathEdit;

// "Дополнительно": the LASTID and file-list sources, saving results into the CSS database,
// the default amplitude calculation and the external F-K program. The CSS choices are open
// only while a CSS data source is configured; the page looks again each time it is shown or
// hidden, since the CSS page may have changed it meanwhile.
//
// Controls by object name: "lastIdZaq", "lastIdCss", "fileListZaq", "fileListCss", check box
// "saveToCss", "amplitudeResponse", "amplitudeCalib", edits "fkProgram" with "fkProgramBrowse" and
// "fkExchangeDirectory" with "fkExchangeDirectoryBrowse", "save".
class COptionsPage : public CSettingsPage {
    Q_OBJECT

public:
    explicit COptionsPage(QWidget* parent = nullptr);

    void initialise() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // The CSS choices may show forced values; they reach Settings only from here.
    void prepareSave() override;

private:
    void fill();
    void chooseProgram();

    QRadioButton* m_lastIdZaq = nullptr;
    QRadioButton* m_lastIdCss = nullptr;
    QRadioButton* m_fileListZaq = nullptr;
    QRadioButton* m_fileListCss = nullptr;
    QCheckBox* m_saveToCss = nullptr;
    QRadioButton* m_amplitudeResponse = nullptr;
    QRadioButton* m_amplitudeCalib = nullptr;
    CPathEdit* m_program = nullptr;
    CPathEdit* m_exchange = nullptr;
};

}  // namespace zaq
