#include "pages/CDbPage.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "pages/Cp1251Text.h"
#include "settings/Settings.h"
#include "store/CSettingsStore.h"

namespace zaq {

namespace {

// Names in the list are cp1251, as every text the settings hold.
QString ItemText(const DataSourceEntry& entry) {
    return FromCp1251(entry.name) + (entry.kind == kSystemDataSource
                                         ? QStringLiteral(" (System DSN)")
                                         : QStringLiteral(" (User DSN)"));
}

}  // namespace

CDbPage::CDbPage(QWidget* parent) : CDbPage(Database::Zaq, parent) {}

CDbPage::CDbPage(Database database, QWidget* parent) : CSettingsPage(parent), m_database(database) {
    // The sizes of the two pages' templates, in dialog units.
    if (isCss()) {
        setTemplateSize(165, 135);
    } else {
        setTemplateSize(166, 136);
    }
    QGroupBox* frame = makeFrame();

    m_administrator =
        new QPushButton(QStringLiteral("Вызов ODBC Data Source Administrator"), frame);
    m_administrator->setObjectName("odbcAdministrator");
    auto* dataSourceLabel = new QLabel(QStringLiteral("Название источника данных"), frame);
    m_dataSource = new QComboBox(frame);
    m_dataSource->setObjectName("dataSource");
    m_dataSource->setEditable(false);
    m_dataSource->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    auto* userLabel = new QLabel(QStringLiteral("Имя пользователя"), frame);
    m_user = new QLineEdit(frame);
    m_user->setObjectName("user");
    auto* passwordLabel = new QLabel(QStringLiteral("Пароль пользователя"), frame);
    m_password = new QLineEdit(frame);
    m_password->setObjectName("password");
    m_password->setEchoMode(QLineEdit::Password);
    makeSaveButton(frame);
    m_test = new QPushButton(QStringLiteral("Тест"), frame);
    m_test->setObjectName("test");

    dataSourceLabel->setBuddy(m_dataSource);
    userLabel->setBuddy(m_user);
    passwordLabel->setBuddy(m_password);

    auto* column = new QVBoxLayout(frame);
    column->addWidget(m_administrator);
    column->addSpacing(6);
    column->addWidget(dataSourceLabel);
    column->addWidget(m_dataSource);
    column->addWidget(userLabel);
    column->addWidget(m_user);
    column->addWidget(passwordLabel);
    column->addWidget(m_password);
    column->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(saveButton());
    buttons->addWidget(m_test);
    column->addLayout(buttons);

    setTabOrder(m_administrator, m_dataSource);
    setTabOrder(m_dataSource, m_user);
    setTabOrder(m_user, m_password);
    setTabOrder(m_password, saveButton());
    setTabOrder(saveButton(), m_test);

    bindEdit(m_user, userField());
    bindEdit(m_password, passwordField());
    // The page changes the list with its signals blocked: only the operator's choice is a
    // selection change.
    connect(m_dataSource, &QComboBox::currentIndexChanged, this,
            [this] { applySelectionRule(true); });
    // The operator's pick counts also when it is the item shown already: a stored name that
    // matches no data source gives way to the one picked.
    connect(m_dataSource, &QComboBox::activated, this, [this] { applySelectionRule(true); });
    connect(m_test, &QPushButton::clicked, this, [this] { onTest(); });
    connect(m_administrator, &QPushButton::clicked, this, [this] { onAdministrator(); });
}

FixedText<64>& CDbPage::dataSourceField() const {
    Settings& settings = GlobalSettings();
    return isCss() ? settings.cssDataSource : settings.dataSource;
}

FixedText<64>& CDbPage::userField() const {
    Settings& settings = GlobalSettings();
    return isCss() ? settings.cssUser : settings.user;
}

FixedText<64>& CDbPage::passwordField() const {
    Settings& settings = GlobalSettings();
    return isCss() ? settings.cssPassword : settings.password;
}

void CDbPage::initialise() {
    CSettingsStore store;
    // Loading ends with the connection report; its outcome is the operator's to see.
    store.Load();
    showSettings(store);
    lockInRestrictedMode();
}

void CDbPage::refill() {
    // The list of data sources stays; the stored values are shown again, loading nothing.
    findStoredDataSource();
    m_user->setText(FromCp1251(userField().view()));
    m_password->setText(FromCp1251(passwordField().view()));
}

void CDbPage::showSettings(CSettingsStore& store) {
    if (isCss()) {
        // One blank: no CSS database. Gone once the administrator refills the list.
        const QSignalBlocker blocker(m_dataSource);
        m_dataSource->addItem(QStringLiteral(" "));
    }
    store.EnumerateDataSources();
    fillList(store);
    findStoredDataSource();
    m_user->setText(FromCp1251(userField().view()));
    m_password->setText(FromCp1251(passwordField().view()));
}

void CDbPage::lockInRestrictedMode() {
    if (GlobalSettings().restrictedMode) {
        m_administrator->setEnabled(false);
        saveButton()->setEnabled(false);
        m_dataSource->setEnabled(false);
    }
}

void CDbPage::fillList(const CSettingsStore& store) {
    const QSignalBlocker blocker(m_dataSource);
    for (const DataSourceEntry& entry : store.DataSources()) {
        if (entry.name.empty()) {
            break;
        }
        m_dataSource->addItem(ItemText(entry));
    }
}

void CDbPage::select(int index) {
    const QSignalBlocker blocker(m_dataSource);
    m_dataSource->setCurrentIndex(index);
}

void CDbPage::findStoredDataSource() {
    // The blank keeps a stored "AB" off the item of "ABC". The search starts behind the first
    // item and comes back to it last.
    const QString search = FromCp1251(dataSourceField().view()) + QLatin1Char(' ');
    const int count = m_dataSource->count();
    for (int step = 1; step <= count; ++step) {
        const int index = step % count;
        if (m_dataSource->itemText(index).startsWith(search, Qt::CaseInsensitive)) {
            select(index);
            return;
        }
    }
    select(count > 0 ? 0 : -1);
}

void CDbPage::applySelectionRule(bool onSelectionChange) {
    QString text = m_dataSource->currentIndex() >= 0 ? m_dataSource->currentText() : QString();
    qsizetype cut = text.indexOf(QStringLiteral(" (System"));
    if (cut < 0) {
        cut = text.indexOf(QStringLiteral(" (User"));
    }
    if (cut >= 0) {
        text.truncate(cut);
    } else if (isCss() && onSelectionChange) {
        text.clear();
    }
    // A name beyond the field's 63 bytes is cut like any text.
    dataSourceField().assign(ToCp1251(text));
}

void CDbPage::copyPage() {
    applySelectionRule(false);
    storeText(m_user);
    storeText(m_password);
}

void CDbPage::prepareSave() {
    copyPage();
}

void CDbPage::onTest() {
    copyPage();
    CSettingsStore store;
    store.Connect(true, !isCss());
}

void CDbPage::onAdministrator() {
    CSettingsStore store;
    store.OpenOdbcAdministrator();
    store.EnumerateDataSources();
    // The stored name stays until the operator takes a selection.
    {
        const QSignalBlocker blocker(m_dataSource);
        m_dataSource->clear();
    }
    fillList(store);
    select(m_dataSource->count() > 0 ? 0 : -1);
}

}  // namespace zaq
