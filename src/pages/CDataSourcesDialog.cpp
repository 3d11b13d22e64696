/*
 * Shows the ODBC data sources of both scopes in one tree and lets the operator add, edit, remove
 * and test them. fill() rebuilds the tree from the configuration and stores name and scope on each
 * item; selected() reads them back, and the edit, remove and test handlers work from that pair,
 * not from the shown text. Adding and editing run a CDataSourceEditDialog whose save callback
 * checks the name and writes; the tree is filled again once something was written. Whether system
 * sources may be changed is asked once, at construction, and mayChange() applies that answer from
 * then on.
 */
#include "pages/CDataSourcesDialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "pages/CDataSourceEditDialog.h"
#include "platform/AsciiCase.h"
#include "platform/Platform.h"
#include "platform/Quoted.h"

namespace zaq {

namespace {

using db::DataSourceScope;

constexpr char kCaption[] = "Источники данных ODBC";
constexpr char kTestCaption[] = "Проверка источника данных";
// Both roles sit on column 0 of an item: the scope as 1 for system and 0 for user, the name as raw
// bytes. fill() writes them and selected() reads them, so the two must agree on the encoding.
constexpr int kScopeRole = Qt::UserRole;
constexpr int kNameRole = Qt::UserRole + 1;

Error NameTaken(const std::string& name) {
    return Error{"Источник данных " + Quoted(name) + " уже есть. Выберите другое имя."};
}

void ShowError(const std::string& text) {
    ShowMessage(text, kCaption, MessageIcon::Error, MessageButtons::Ok, MessageOwner::ActiveWindow);
}

// A failure is shown at once and gives an empty list, so the edit dialog still opens, only without
// drivers to offer.
std::vector<std::string> Drivers() {
    Result<std::vector<std::string>> drivers = db::InstalledDrivers();
    if (!drivers) {
        ShowError(drivers.error().message);
        return {};
    }
    return std::move(drivers).value();
}

}  // namespace

CDataSourcesDialog::CDataSourcesDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromUtf8(kCaption));
    setModal(true);
    // Needed before the label with the file names is built and before fill(), since both depend on
    // the answer.
    m_systemWritable = db::SystemDataSourcesWritable();

    m_list = new QTreeWidget(this);
    m_list->setObjectName("dataSources");
    m_list->setHeaderLabels(
        {QStringLiteral("Источник данных"), QStringLiteral("Драйвер"), QStringLiteral("Вид")});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setAllColumnsShowFocus(true);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);

    m_add = new QPushButton(QStringLiteral("Добавить..."), this);
    m_add->setObjectName("add");
    m_edit = new QPushButton(QStringLiteral("Изменить..."), this);
    m_edit->setObjectName("edit");
    m_remove = new QPushButton(QStringLiteral("Удалить"), this);
    m_remove->setObjectName("remove");

    m_user = new QLineEdit(this);
    m_user->setObjectName("user");
    m_password = new QLineEdit(this);
    m_password->setObjectName("password");
    m_password->setEchoMode(QLineEdit::Password);
    m_test = new QPushButton(QStringLiteral("Проверить"), this);
    m_test->setObjectName("test");
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName("close");
    // Enter pressed in one of the edits goes to the default button; with none chosen, Qt would
    // make one of the other buttons the default.
    close->setDefault(true);

    m_files = new QLabel(this);
    m_files->setObjectName("files");
    m_files->setWordWrap(true);
    m_files->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QString files =
        QStringLiteral("Пользовательские: ") + QString::fromStdString(db::UserDataSourceFile()) +
        QStringLiteral("\nСистемные: ") + QString::fromStdString(db::SystemDataSourceFile());
    if (!m_systemWritable) {
        files += QStringLiteral(" (только чтение)");
    }
    m_files->setText(files);

    auto* side = new QVBoxLayout;
    side->addWidget(m_add);
    side->addWidget(m_edit);
    side->addWidget(m_remove);
    side->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(m_list, 1);
    top->addLayout(side);

    auto* login = new QHBoxLayout;
    auto* userLabel = new QLabel(QStringLiteral("Имя пользователя"), this);
    userLabel->setBuddy(m_user);
    auto* passwordLabel = new QLabel(QStringLiteral("Пароль"), this);
    passwordLabel->setBuddy(m_password);
    login->addWidget(userLabel);
    login->addWidget(m_user, 1);
    login->addWidget(passwordLabel);
    login->addWidget(m_password, 1);
    login->addWidget(m_test);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_files, 1);
    bottom->addWidget(close);

    auto* column = new QVBoxLayout(this);
    column->addLayout(top, 1);
    column->addLayout(login);
    column->addLayout(bottom);
    resize(640, 400);

    connect(m_list, &QTreeWidget::currentItemChanged, this, [this] { updateButtons(); });
    // A double-click does not pass through the button, so its enabled state is checked here; a
    // read-only system source then stays closed.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (m_edit->isEnabled()) {
            onEdit();
        }
    });
    connect(m_add, &QPushButton::clicked, this, [this] { onAdd(); });
    connect(m_edit, &QPushButton::clicked, this, [this] { onEdit(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { onRemove(); });
    connect(m_test, &QPushButton::clicked, this, [this] { onTest(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    // Comes last because fill() ends in updateButtons(), which needs the list, the buttons and
    // m_systemWritable in place.
    fill();
}

// Rebuilds the whole tree, system sources first, then user ones. A scope that cannot be listed is
// reported and skipped, so the other one still shows. The current item becomes the source with the
// given name and scope, or else the first in the tree.
void CDataSourcesDialog::fill(const std::string& selectName, DataSourceScope selectScope) {
    m_list->clear();
    QTreeWidgetItem* toSelect = nullptr;
    for (DataSourceScope scope : {DataSourceScope::System, DataSourceScope::User}) {
        Result<std::vector<db::DataSourceSummary>> sources = db::ListDataSources(scope);
        if (!sources) {
            ShowError(sources.error().message);
            continue;
        }
        // Sorted within its scope only, so the system block stays ahead of the user block.
        // Comparing as QString ignores case for Cyrillic letters too; names that differ only in
        // case keep the order they were listed in.
        std::stable_sort(sources->begin(), sources->end(), [](const auto& a, const auto& b) {
            return QString::fromStdString(a.name).compare(QString::fromStdString(b.name),
                                                          Qt::CaseInsensitive) < 0;
        });
        const bool system = scope == DataSourceScope::System;
        for (const db::DataSourceSummary& source : *sources) {
            auto* item = new QTreeWidgetItem(
                m_list,
                {QString::fromStdString(source.name), QString::fromStdString(source.driver),
                 system ? QStringLiteral("Системный") : QStringLiteral("Пользовательский")});
            item->setData(0, kScopeRole, system ? 1 : 0);
            // Kept as bytes because the name is the key for reading and removing the source: a
            // name that is not valid UTF-8 would not survive the way through QString and back.
            item->setData(0, kNameRole, QByteArray::fromStdString(source.name));
            // The scope has to match as well, since a system and a user source can bear the same
            // name.
            if (!toSelect && scope == selectScope && source.name == selectName) {
                toSelect = item;
            }
        }
    }
    // Column 0 takes the remaining width by itself; the others are fitted here, once their texts
    // are known.
    for (int column = 1; column < m_list->columnCount(); ++column) {
        m_list->resizeColumnToContents(column);
    }
    if (!toSelect && m_list->topLevelItemCount() > 0) {
        toSelect = m_list->topLevelItem(0);
    }
    m_list->setCurrentItem(toSelect);
    // Called directly because the signal comes only when the current item changes: an empty tree
    // at the start has none before and none after, and the buttons would stay enabled.
    updateButtons();
}

// Returns false and leaves selection untouched when the tree has no current item.
bool CDataSourcesDialog::selected(Selection& selection) const {
    const QTreeWidgetItem* item = m_list->currentItem();
    if (!item) {
        return false;
    }
    selection.name = item->data(0, kNameRole).toByteArray().toStdString();
    selection.scope =
        item->data(0, kScopeRole).toInt() == 1 ? DataSourceScope::System : DataSourceScope::User;
    return true;
}

bool CDataSourcesDialog::mayChange(DataSourceScope scope) const {
    return scope == DataSourceScope::User || m_systemWritable;
}

// Without a current item the scope is still the default User, which mayChange() accepts, so any
// has to be tested too. Testing writes nothing and is therefore open to read-only system sources.
void CDataSourcesDialog::updateButtons() {
    Selection selection;
    const bool any = selected(selection);
    m_edit->setEnabled(any && mayChange(selection.scope));
    m_remove->setEnabled(any && mayChange(selection.scope));
    m_test->setEnabled(any);
}

// Looks in the one scope only. A source being edited may keep its own name or change its case, as
// from "Sales" to "SALES"; without the first check it would clash with itself.
bool CDataSourcesDialog::nameIsFree(const std::string& name, DataSourceScope scope,
                                    const std::string& ownName) {
    if (!ownName.empty() && EqualsIgnoringAsciiCase(name, ownName)) {
        return true;
    }
    Result<std::vector<db::DataSourceSummary>> sources = db::ListDataSources(scope);
    if (!sources) {
        // With no list to compare against, the name counts as free and the outcome is left to the
        // write that follows.
        return true;
    }
    return std::none_of(sources->begin(), sources->end(), [&](const auto& source) {
        return EqualsIgnoringAsciiCase(source.name, name);
    });
}

void CDataSourcesDialog::onAdd() {
    db::DataSourceDefinition blank;
    // Set only after a successful write, so after a cancel it is empty and the tree with its
    // selection is left alone. The callback holds it by reference, which is valid because exec()
    // returns before it goes out of scope.
    std::string added;
    CDataSourceEditDialog dialog(
        blank, Drivers(), true,
        [&](const db::DataSourceDefinition& definition) -> Status {
            if (!nameIsFree(definition.name, DataSourceScope::User, {})) {
                return NameTaken(definition.name);
            }
            Status written = db::WriteDataSource(definition, DataSourceScope::User);
            if (written) {
                added = definition.name;
            }
            return written;
        },
        this);
    dialog.exec();
    if (!added.empty()) {
        fill(added, DataSourceScope::User);
    }
}

void CDataSourcesDialog::onEdit() {
    Selection selection;
    if (!selected(selection) || !mayChange(selection.scope)) {
        return;
    }
    // Read anew because the tree holds only name, driver and scope, not the attributes. If the
    // read fails, the tree may be out of date and is filled again.
    Result<db::DataSourceDefinition> current = db::ReadDataSource(selection.name, selection.scope);
    if (!current) {
        ShowError(current.error().message);
        fill();
        return;
    }
    std::string saved;
    CDataSourceEditDialog dialog(
        *current, Drivers(), false,
        [&](const db::DataSourceDefinition& definition) -> Status {
            if (!nameIsFree(definition.name, selection.scope, current->name)) {
                return NameTaken(definition.name);
            }
            // The name the source was read under goes along with the definition, so that a rename
            // can be told from a new source. The scope stays the one selected.
            Status written = db::WriteDataSource(definition, selection.scope, current->name);
            if (written) {
                saved = definition.name;
            }
            return written;
        },
        this);
    dialog.exec();
    if (!saved.empty()) {
        fill(saved, selection.scope);
    }
}

void CDataSourcesDialog::onRemove() {
    Selection selection;
    if (!selected(selection) || !mayChange(selection.scope)) {
        return;
    }
    const MessageAnswer answer =
        ShowMessage("Удалить источник данных " + Quoted(selection.name) + "?", kCaption,
                    MessageIcon::Question, MessageButtons::YesNo, MessageOwner::ActiveWindow);
    if (answer != MessageAnswer::Yes) {
        return;
    }
    if (Status removed = db::RemoveDataSource(selection.name, selection.scope); !removed) {
        ShowError(removed.error().message);
    }
    // Filled again after a failure as well, so the tree shows what is there now; the first item
    // becomes current.
    fill();
}

void CDataSourcesDialog::onTest() {
    Selection selection;
    if (!selected(selection)) {
        return;
    }
    // The stored definition is read for each test, so an edit made just before is what gets
    // tested.
    Result<db::DataSourceDefinition> definition =
        db::ReadDataSource(selection.name, selection.scope);
    if (!definition) {
        ShowError(definition.error().message);
        return;
    }
    // The password lives in its edit only; it goes to the driver and nowhere else.
    const Status tested = db::TestDataSource(*definition, m_user->text().toStdString(),
                                             m_password->text().toStdString());
    if (tested) {
        ShowMessage("Подключение к источнику данных " + Quoted(selection.name) + " установлено.",
                    kTestCaption, MessageIcon::Information, MessageButtons::Ok,
                    MessageOwner::ActiveWindow);
    } else {
        ShowMessage(tested.error().message, kTestCaption, MessageIcon::Error, MessageButtons::Ok,
                    MessageOwner::ActiveWindow);
    }
}

bool RunDataSourcesDialog(QWidget* parent) {
    if (!parent) {
        return false;
    }
    // The caller may pass a page inside a window; window() gives the top-level one, over which the
    // dialog is modal.
    CDataSourcesDialog dialog(parent->window());
    dialog.exec();
    return true;
}

}  // namespace zaq
