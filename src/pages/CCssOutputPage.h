#pragma once

#include <array>

#include "pages/CSettingsPage.h"

class QButtonGroup;
class QRadioButton;

namespace zaq {

class CPathEdit;

// "Параметры сохранения данных в формате CSS 3.0": the number format and the directory of
// the data ZAQ writes in CSS 3.0. A format the buttons do not offer stays as loaded, shown by
// no button, until one is clicked.
//
// Controls by object name: radio buttons "formatI4", "formatF4", "formatS4"; edit "outputDirectory"
// and its "outputDirectoryBrowse"; "save".
class CCssOutputPage : public CSettingsPage {
    Q_OBJECT

public:
    explicit CCssOutputPage(QWidget* parent = nullptr);

    void initialise() override;

private:
    static constexpr std::size_t kFormats = 3;
    std::array<QRadioButton*, kFormats> m_formats{};
    QButtonGroup* m_formatGroup = nullptr;
    CPathEdit* m_directory = nullptr;
};

}  // namespace zaq
