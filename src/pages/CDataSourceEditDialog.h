#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>
#include <vector>

#include "db/DataSourceConfig.h"
#include "platform/Result.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace zaq {

// One data source as the operator defines it: the name, a driver from the installed ones and
// the attributes as key = value rows, with the usual keys of the driver offered as empty rows.
// A row without a value is left out. OK hands the definition to save and stays open, with the
// reason in a box, when save refuses it.
//
// Controls by object name: "name", "driver", "attributes" (columns key, value), "addRow",
// "removeRow", "chooseFile" (SQLite drivers only), "ok", "cancel".
class CDataSourceEditDialog : public QDialog {
    Q_OBJECT

public:
    using SaveFunction = std::function<Status(const db::DataSourceDefinition&)>;

    CDataSourceEditDialog(const db::DataSourceDefinition& definition,
                          const std::vector<std::string>& drivers, bool isNew, SaveFunction save,
                          QWidget* parent = nullptr);

    void accept() override;

private:
    // The definition as the dialog shows it, rows without a value left out.
    db::DataSourceDefinition definition() const;
    // The keys offered for a driver, found by its name.
    static QStringList UsualKeys(const QString& driver);

    void addRow(const QString& key, const QString& value);
    int rowOf(const QString& key) const;
    void offerUsualKeys();
    void chooseFile();

    QLineEdit* m_name = nullptr;
    QComboBox* m_driver = nullptr;
    QTableWidget* m_attributes = nullptr;
    QPushButton* m_chooseFile = nullptr;
    SaveFunction m_save;
    QStringList m_offered;
};

}  // namespace zaq
