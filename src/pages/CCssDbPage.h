#pragma once

#include "pages/CDbPage.h"

namespace zaq {

// "БД CSS": the ZAQ database page on the CSS values, with a blank first item that stands for
// no CSS database. Same object names as CDbPage.
class CCssDbPage : public CDbPage {
    Q_OBJECT

public:
    explicit CCssDbPage(QWidget* parent = nullptr);

    void initialise() override;
};

}  // namespace zaq
