#include "pages/CDbPage.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <string>

#include "pages/Cp1251Text.h"
#include "settings/CssDatabase.h"
#include "settings/Settings.h"
#include "store/CSettingsStore.h"

namespace zaq {

namespace {

// Each item holds the name that choosing it stores.
constexpr int kNameRole = Qt::UserRole;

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
    connect(m_dataSource, &QComboBox::currentIndexChanged, this, [this] { storeSelection(); });
    // The operator's pick counts also when it is the item shown already: a stored name that
    // the list shows in another case becomes the listed one.
    connect(m_dataSource, &QComboBox::activated, this, [this] { storeSelection(); });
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
    fill();
    lockInRestrictedMode();
}

void CDbPage::refill() {
    // The list is read again too: a stored name it lacks needs its own item.
    fill();
}

void CDbPage::fill() {
    CSettingsStore store;
    store.EnumerateDataSources();
    {
        const QSignalBlocker blocker(m_dataSource);
        m_dataSource->clear();
        if (isCss()) {
            // One blank: no CSS database.
            m_dataSource->addItem(QStringLiteral(" "), QString());
        }
    }
    fillList(store);
    int index = findStoredDataSource();
    if (index < 0 && !dataSourceField().empty()) {
        // A data source of another user, one not made on this machine yet, or one removed
        // since: the name stays what it is until the operator chooses another.
        const QString stored = FromCp1251(dataSourceField().view());
        index = isCss() ? 1 : 0;
        const QSignalBlocker blocker(m_dataSource);
        m_dataSource->insertItem(index, stored, stored);
    }
    select(index);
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
        m_dataSource->addItem(ItemText(entry), FromCp1251(entry.name));
    }
}

void CDbPage::select(int index) {
    const QSignalBlocker blocker(m_dataSource);
    m_dataSource->setCurrentIndex(index);
}

int CDbPage::findStoredDataSource() const {
    if (isCss() && !CssDatabaseConfigured(GlobalSettings())) {
        return 0;
    }
    // The whole name, letters in either case as the list box matched them on Windows: a stored
    // "AB" is not the data source "AB CD". The search starts behind the first item and
    // comes back to it last, so of a name listed twice the user one is found when the system
    // one comes first.
    const QString stored = FromCp1251(dataSourceField().view());
    const int count = m_dataSource->count();
    for (int step = 1; step <= count; ++step) {
        const int index = step % count;
        if (m_dataSource->itemData(index, kNameRole)
                .toString()
                .compare(stored, Qt::CaseInsensitive) == 0) {
            return index;
        }
    }
    return -1;
}

void CDbPage::storeSelection() {
    const int index = m_dataSource->currentIndex();
    // A name beyond the field's 63 bytes is cut like any text.
    dataSourceField().assign(
        index >= 0 ? ToCp1251(m_dataSource->itemData(index, kNameRole).toString()) : std::string());
}

void CDbPage::copyEdits() {
    storeText(m_user);
    storeText(m_password);
}

void CDbPage::prepareSave() {
    // The data-source name went into Settings when the operator chose it.
    copyEdits();
}

void CDbPage::onTest() {
    copyEdits();
    CSettingsStore store;
    store.Connect(true, !isCss());
}

void CDbPage::onAdministrator() {
    CSettingsStore store;
    store.OpenOdbcAdministrator();
    // What the administrator added or removed shows at once; the stored name stays until the
    // operator chooses another.
    fill();
}

}  // namespace zaq
