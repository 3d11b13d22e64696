#pragma once

#include "pages/CSettingsPage.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace zaq {

class CSettingsStore;

// "БД ZAQ": the data source, user and password of the ZAQ database. Its initialisation is
// where the settings are loaded at start-up. CCssDbPage is the same page on the CSS values.
//
// Controls by object name: "odbcAdministrator", "dataSource", "user", "password", "save", "test".
class CDbPage : public CSettingsPage {
    Q_OBJECT

public:
    explicit CDbPage(QWidget* parent = nullptr);

    void initialise() override;
    void refill() override;

protected:
    enum class Database { Zaq, Css };
    CDbPage(Database database, QWidget* parent);

    void prepareSave() override;

    // Shows what Settings hold and changes none of them: lists the data sources defined now
    // (the CSS page behind its blank item), selects the stored one and shows user and
    // password. A stored name that no listed source bears gets an item of its own, so that
    // what the list shows is always what a save writes; no name, no item selected.
    void fill();
    void lockInRestrictedMode();

private:
    bool isCss() const { return m_database == Database::Css; }
    FixedText<64>& dataSourceField() const;
    FixedText<64>& userField() const;
    FixedText<64>& passwordField() const;

    void fillList(const CSettingsStore& store);
    void select(int index);
    // The index of the item that shows the stored name; -1 when no listed source bears it.
    int findStoredDataSource() const;
    // The operator's choice: the chosen item's name becomes the stored one.
    void storeSelection();
    void copyEdits();

    void onTest();
    void onAdministrator();

    Database m_database;
    QPushButton* m_administrator = nullptr;
    QComboBox* m_dataSource = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QPushButton* m_test = nullptr;
};

}  // namespace zaq
