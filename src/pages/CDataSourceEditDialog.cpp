/*
 * Edits an ODBC data source as a name, a driver and a table of key and value rows, and hands the
 * result to a save function supplied by the caller. The constructor fills the controls from the
 * given definition; each change of driver then runs offerUsualKeys(), which adds empty rows for
 * the keys that driver commonly needs and removes unused ones. The widgets hold the working state,
 * and definition() reads it back when accept() saves. m_offered remembers which rows the dialog
 * added itself, so that rows from the definition or the user are not removed on a change of
 * driver.
 */
#include "pages/CDataSourceEditDialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <optional>
#include <string>

#include "platform/Platform.h"

namespace zaq {

namespace {

constexpr char kCaption[] = "Источник данных ODBC";

bool IsSqlite(const QString& driver) {
    return driver.contains(QStringLiteral("sqlite"), Qt::CaseInsensitive);
}

}  // namespace

CDataSourceEditDialog::CDataSourceEditDialog(const db::DataSourceDefinition& definition,
                                             const std::vector<std::string>& drivers, bool isNew,
                                             SaveFunction save, QWidget* parent)
    : QDialog(parent), m_save(std::move(save)) {
    // isNew affects just the title; the save function receives the same kind of definition in both
    // cases.
    setWindowTitle(isNew ? QStringLiteral("Новый источник данных ODBC")
                         : QStringLiteral("Изменение источника данных ODBC"));
    setModal(true);

    m_name = new QLineEdit(QString::fromStdString(definition.name), this);
    m_name->setObjectName("name");
    m_driver = new QComboBox(this);
    m_driver->setObjectName("driver");
    m_driver->setEditable(false);
    for (const std::string& driver : drivers) {
        m_driver->addItem(QString::fromStdString(driver));
    }
    // A driver that is no longer installed stays the data source's until another is chosen.
    if (!definition.driver.empty()) {
        // MatchFixedString compares the whole text without regard to case, so a driver stored in
        // other letter case selects the installed entry and isn't inserted a second time.
        int index =
            m_driver->findText(QString::fromStdString(definition.driver), Qt::MatchFixedString);
        if (index < 0) {
            m_driver->insertItem(0, QString::fromStdString(definition.driver));
            index = 0;
        }
        m_driver->setCurrentIndex(index);
    }

    m_attributes = new QTableWidget(0, 2, this);
    m_attributes->setObjectName("attributes");
    m_attributes->setHorizontalHeaderLabels(
        {QStringLiteral("Параметр"), QStringLiteral("Значение")});
    m_attributes->horizontalHeader()->setStretchLastSection(true);
    m_attributes->verticalHeader()->setVisible(false);
    m_attributes->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_attributes->setSelectionMode(QAbstractItemView::SingleSelection);
    for (const db::DataSourceAttribute& attribute : definition.attributes) {
        addRow(QString::fromStdString(attribute.key), QString::fromStdString(attribute.value));
    }

    auto* addRowButton = new QPushButton(QStringLiteral("Добавить параметр"), this);
    addRowButton->setObjectName("addRow");
    auto* removeRowButton = new QPushButton(QStringLiteral("Удалить параметр"), this);
    removeRowButton->setObjectName("removeRow");
    m_chooseFile = new QPushButton(QStringLiteral("Файл базы данных..."), this);
    m_chooseFile->setObjectName("chooseFile");
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName("ok");
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName("cancel");

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Имя источника данных"), m_name);
    form->addRow(QStringLiteral("Драйвер"), m_driver);
    auto* rowButtons = new QHBoxLayout;
    rowButtons->addWidget(addRowButton);
    rowButtons->addWidget(removeRowButton);
    rowButtons->addWidget(m_chooseFile);
    rowButtons->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(new QLabel(QStringLiteral("Параметры (пустые не записываются)"), this));
    column->addWidget(m_attributes);
    column->addLayout(rowButtons);
    column->addLayout(buttons);
    resize(520, 380);

    connect(addRowButton, &QPushButton::clicked, this, [this] {
        addRow(QString(), QString());
        m_attributes->setCurrentCell(m_attributes->rowCount() - 1, 0);
        // The new row opens for typing in its key cell, since a row without a key names no
        // parameter.
        m_attributes->editItem(m_attributes->item(m_attributes->rowCount() - 1, 0));
    });
    connect(removeRowButton, &QPushButton::clicked, this, [this] {
        const int row = m_attributes->currentRow();
        // currentRow() is -1 when no cell is current, as in an empty table.
        if (row >= 0) {
            m_attributes->removeRow(row);
        }
    });
    connect(m_chooseFile, &QPushButton::clicked, this, [this] { chooseFile(); });
    // accept() is virtual, so this connection reaches the override below, which saves before
    // closing.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Connected after the driver has been selected, so filling the combo box doesn't trigger it;
    // the direct call below handles the initial driver once, when the definition's rows are
    // already in the table and their keys aren't offered again.
    connect(m_driver, &QComboBox::currentIndexChanged, this, [this] { offerUsualKeys(); });
    offerUsualKeys();
}

// The driver is recognised by a part of its name in any letter case, so "PostgreSQL Unicode" gets
// the PostgreSQL keys. An unrecognised driver gets an empty list: no rows are offered, and
// unfilled offers of the previous driver are removed.
QStringList CDataSourceEditDialog::UsualKeys(const QString& driver) {
    if (driver.contains(QStringLiteral("postgres"), Qt::CaseInsensitive)) {
        return {QStringLiteral("Servername"), QStringLiteral("Port"), QStringLiteral("Database")};
    }
    if (driver.contains(QStringLiteral("mariadb"), Qt::CaseInsensitive) ||
        driver.contains(QStringLiteral("mysql"), Qt::CaseInsensitive)) {
        return {QStringLiteral("Server"), QStringLiteral("Port"), QStringLiteral("Database")};
    }
    if (IsSqlite(driver)) {
        return {QStringLiteral("Database")};
    }
    return {};
}

// Both cells get an item even when empty, because item() returns null for a cell that was never
// set and chooseFile() writes through it.
void CDataSourceEditDialog::addRow(const QString& key, const QString& value) {
    const int row = m_attributes->rowCount();
    m_attributes->insertRow(row);
    m_attributes->setItem(row, 0, new QTableWidgetItem(key));
    m_attributes->setItem(row, 1, new QTableWidgetItem(value));
}

// Finds the first row whose key matches, ignoring case and outer blanks, or returns -1. Row
// numbers shift when a row is removed, so callers look the key up afresh and don't keep the
// number.
int CDataSourceEditDialog::rowOf(const QString& key) const {
    for (int row = 0; row < m_attributes->rowCount(); ++row) {
        const QTableWidgetItem* item = m_attributes->item(row, 0);
        if (item && item->text().trimmed().compare(key, Qt::CaseInsensitive) == 0) {
            return row;
        }
    }
    return -1;
}

// Works in two passes: first it sorts out the rows offered earlier, then it adds the new driver's
// missing keys. Going from PostgreSQL to SQLite with only Servername filled in, Servername stays
// but is no longer tracked, Port is removed, and Database stays as an offer. The second pass finds
// Database present and adds nothing, so m_offered ends as Database alone.
void CDataSourceEditDialog::offerUsualKeys() {
    const QString driver = m_driver->currentText();
    const QStringList keys = UsualKeys(driver);
    // Offered rows that nobody filled go when the new driver has no use for them.
    QStringList offered;
    for (const QString& key : m_offered) {
        const int row = rowOf(key);
        const QTableWidgetItem* value = row >= 0 ? m_attributes->item(row, 1) : nullptr;
        // A key the user deleted or renamed, or gave a value, is now the user's own: it leaves
        // m_offered, and a later change of driver won't remove its row even if the value is
        // cleared again.
        if (row < 0 || (value && !value->text().isEmpty())) {
            continue;
        }
        if (keys.contains(key, Qt::CaseInsensitive)) {
            offered.push_back(key);
        } else {
            m_attributes->removeRow(row);
        }
    }
    for (const QString& key : keys) {
        // A key already in the table is not added twice, whoever entered it, and is not marked as
        // offered.
        if (rowOf(key) < 0) {
            addRow(key, QString());
            offered.push_back(key);
        }
    }
    m_offered = offered;
    m_chooseFile->setVisible(IsSqlite(driver));
}

void CDataSourceEditDialog::chooseFile() {
    int row = rowOf(QStringLiteral("Database"));
    FileDialogRequest request;
    request.title = "Файл базы данных SQLite";
    request.filters = {"Базы данных SQLite (*.db *.sqlite *.sqlite3)", "Все файлы (*)"};
    if (row >= 0 && m_attributes->item(row, 1)) {
        request.initialPath = m_attributes->item(row, 1)->text().toStdString();
    }
    std::optional<std::string> path = CurrentPlatform().ChooseOpenFile(request);
    if (!path) {
        return;
    }
    // The row may have been deleted by the user. It is created only after a file was chosen, so
    // cancelling leaves the table untouched.
    if (row < 0) {
        addRow(QStringLiteral("Database"), QString());
        row = m_attributes->rowCount() - 1;
    }
    m_attributes->item(row, 1)->setText(QString::fromStdString(*path));
}

// Rows with a blank value are left out, which is how offered keys that nobody filled stay out of
// the result. Name and keys are trimmed, but a value that isn't blank keeps its outer spaces. Row
// order is kept, and repeated keys are passed on as they stand.
db::DataSourceDefinition CDataSourceEditDialog::definition() const {
    db::DataSourceDefinition definition;
    definition.name = m_name->text().trimmed().toStdString();
    definition.driver = m_driver->currentText().toStdString();
    for (int row = 0; row < m_attributes->rowCount(); ++row) {
        const QTableWidgetItem* key = m_attributes->item(row, 0);
        const QTableWidgetItem* value = m_attributes->item(row, 1);
        const QString valueText = value ? value->text() : QString();
        if (valueText.trimmed().isEmpty()) {
            continue;
        }
        definition.attributes.push_back(
            {(key ? key->text().trimmed() : QString()).toStdString(), valueText.toStdString()});
    }
    return definition;
}

void CDataSourceEditDialog::accept() {
    // An empty std::function would throw when called, so a default Status takes its place.
    Status saved = m_save ? m_save(definition()) : Status{};
    if (!saved) {
        ShowMessage(saved.error().message, kCaption, MessageIcon::Error, MessageButtons::Ok,
                    MessageOwner::ActiveWindow);
        // After a failed save the dialog stays open with all entries, so the user can correct them
        // and try again.
        return;
    }
    QDialog::accept();
}

}  // namespace zaq
