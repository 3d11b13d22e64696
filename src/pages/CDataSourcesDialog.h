#pragma once

#include <QDialog>
#include <string>

#include "db/DataSourceConfig.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace zaq {

// "Источники данных ODBC", the Linux stand-in for the ODBC administrator: the system and user
// data sources with their drivers; adds, edits and removes user ones (system ones too when
// this process may write their file); tests one with a user name and password typed here,
// which nothing stores.
//
// Controls by object name: "dataSources" (columns name, driver, kind), "add", "edit",
// "remove", "user", "password", "test", "close"; "files" names the two files.
class CDataSourcesDialog : public QDialog {
    Q_OBJECT

public:
    explicit CDataSourcesDialog(QWidget* parent = nullptr);

private:
    struct Selection {
        std::string name;
        db::DataSourceScope scope = db::DataSourceScope::User;
    };

    void fill(const std::string& selectName = {},
              db::DataSourceScope selectScope = db::DataSourceScope::User);
    bool selected(Selection& selection) const;
    bool mayChange(db::DataSourceScope scope) const;
    void updateButtons();
    // True when no other data source of scope has name; tells the operator otherwise.
    bool nameIsFree(const std::string& name, db::DataSourceScope scope, const std::string& ownName);

    void onAdd();
    void onEdit();
    void onRemove();
    void onTest();

    QTreeWidget* m_list = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_remove = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QPushButton* m_test = nullptr;
    QLabel* m_files = nullptr;
    bool m_systemWritable = false;
};

// Shows the dialog modally over parent. True when it was shown and then closed, whichever way
// the operator closed it; false without a parent window to show it over.
bool RunDataSourcesDialog(QWidget* parent);

}  // namespace zaq
