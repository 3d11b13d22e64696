#pragma once

#include <utility>

#include "pages/CSettingsPage.h"

class QPushButton;
class QTableWidget;

namespace zaq {

// "Список отображений каталогов": which local directory holds the data of a directory name
// that the database records. Row r of the list always shows the mapping at position r + 1;
// "Изменить" and "Удалить" act on the first selected row.
//
// Controls by object name: list "mappings", "add", "change", "remove", "save".
class CDirectoryMapPage : public CSettingsPage {
    Q_OBJECT

public:
    explicit CDirectoryMapPage(QWidget* parent = nullptr);

    void initialise() override;
    void refill() override;

private:
    void fillList();
    // The lowest selected row, or -1.
    int firstSelectedRow() const;
    void onAdd();
    void onChange();
    void onRemove();

    QTableWidget* m_list = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_change = nullptr;
    QPushButton* m_remove = nullptr;
};

// The widths of the name and local-directory columns for a list whose client area is
// clientWidth pixels wide: a third and two thirds, fractions dropped.
std::pair<int, int> MappingColumnWidths(int clientWidth);

}  // namespace zaq
