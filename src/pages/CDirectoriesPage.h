#pragma once

#include <array>

#include "pages/CSettingsPage.h"

class QLineEdit;
class QPushButton;

namespace zaq {

// "Каталоги": the six directories ZAQ works with, each an edit with a "..." folder button.
//
// Controls by object name: edits "zaqDirectory", "dataDirectory", "tebDirectory",
// "resultsDirectory", "cssLoadDirectory", "imsRebLoadDirectory"; their buttons are the same names
// with "Browse" appended; "save".
class CDirectoriesPage : public CSettingsPage {
    Q_OBJECT

public:
    explicit CDirectoriesPage(QWidget* parent = nullptr);

    void initialise() override;

private:
    static constexpr std::size_t kDirectories = 6;
    std::array<QLineEdit*, kDirectories> m_edits{};
    std::array<QPushButton*, kDirectories> m_browse{};
};

}  // namespace zaq
