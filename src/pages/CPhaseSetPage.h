#pragma once

#include <array>

#include "pages/CSettingsPage.h"

class QButtonGroup;
class QPushButton;
class QRadioButton;

namespace zaq {

// "Активный набор фаз": which phase set ZAQ works with, and the "..." buttons that open the
// phase lists of the three sets that have one. A set number outside 0 to 3 stays as loaded,
// shown by no button, until one is clicked.
//
// Controls by object name: radio buttons "teleseismic", "regional", "local", "full"; list buttons
// "teleseismicList", "regionalList", "localList"; "save".
class CPhaseSetPage : public CSettingsPage {
    Q_OBJECT

public:
    explicit CPhaseSetPage(QWidget* parent = nullptr);

    void initialise() override;

private:
    static constexpr std::size_t kSets = 4;
    static constexpr std::size_t kListedSets = 3;
    std::array<QRadioButton*, kSets> m_sets{};
    std::array<QPushButton*, kListedSets> m_lists{};
    QButtonGroup* m_group = nullptr;
};

}  // namespace zaq
