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

    // Enumerates into store, fills the list (the CSS page behind its blank item), selects the
    // stored data source and shows user and password.
    void showSettings(CSettingsStore& store);
    // On a selection change the CSS page stores an empty name for a text without a kind
    // suffix (the blank item); otherwise such a text is stored as it stands.
    void applySelectionRule(bool onSelectionChange);
    void lockInRestrictedMode();

private:
    bool isCss() const { return m_database == Database::Css; }
    FixedText<64>& dataSourceField() const;
    FixedText<64>& userField() const;
    FixedText<64>& passwordField() const;

    void fillList(const CSettingsStore& store);
    void select(int index);
    void findStoredDataSource();
    void copyPage();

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
