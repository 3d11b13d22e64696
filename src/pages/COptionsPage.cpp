#include "pages/COptionsPage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMargins>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <optional>
#include <string>

#include "pages/CPathEdit.h"
#include "pages/CTitledGroupBox.h"
#include "pages/Cp1251Text.h"
#include "pages/RadioTabStop.h"
#include "platform/FileNames.h"
#include "platform/Platform.h"
#include "settings/CssDatabase.h"
#include "settings/Settings.h"

namespace zaq {

namespace {

// The page must fit below the rows of tabs of a window of fixed size: the boxes keep close
// margins, and each label of the F-K group sits close above its edit. The title of the F-K
// group is nearly as wide as the page, so the boxes reach the frame's sides.
constexpr QMargins kFrameMargins(0, 4, 0, 4);
constexpr QMargins kBoxMargins(6, 2, 6, 4);
constexpr int kSpacing = 4;
constexpr int kPairGap = 3;

// Two radio buttons side by side in a group box: Qt keeps exactly one of them selected once
// the page has selected one, as the page itself did on Windows.
QGroupBox* MakePair(const QString& title, QWidget* parent, QRadioButton*& left,
                    const char* leftName, const QString& leftCaption, QRadioButton*& right,
                    const char* rightName, const QString& rightCaption) {
    auto* box = new QGroupBox(title, parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(kBoxMargins);
    left = new QRadioButton(leftCaption, box);
    left->setObjectName(QString::fromLatin1(leftName));
    right = new QRadioButton(rightCaption, box);
    right->setObjectName(QString::fromLatin1(rightName));
    row->addWidget(left);
    row->addWidget(right);
    KeepTabStopOnSelected({left, right});
    return box;
}

// Only the name goes into the settings: ZAQ finds the program on its own path.
QString FileNameOnly(const std::string& path) {
    return QString::fromStdString(std::string(NamePart(path)));
}

}  // namespace

COptionsPage::COptionsPage(QWidget* parent) : CSettingsPage(parent) {
    setTemplateSize(173, 197);
    QGroupBox* frame = makeFrame();
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(kFrameMargins);
    column->setSpacing(kSpacing);

    column->addWidget(MakePair(QStringLiteral("LASTID"), frame, m_lastIdZaq, "lastIdZaq",
                               QStringLiteral("ZAQ"), m_lastIdCss, "lastIdCss",
                               QStringLiteral("CSS")));
    column->addWidget(MakePair(QStringLiteral("FILELIST (WFDISC)"), frame, m_fileListZaq,
                               "fileListZaq", QStringLiteral("ZAQ"), m_fileListCss, "fileListCss",
                               QStringLiteral("CSS")));
    m_saveToCss = new QCheckBox(QStringLiteral("Сохранять результаты в базу данных  CSS"), frame);
    m_saveToCss->setObjectName(QStringLiteral("saveToCss"));
    column->addWidget(m_saveToCss);
    QGroupBox* amplitude =
        MakePair(QStringLiteral("Расчет амплитуды по умолчанию"), frame, m_amplitudeResponse,
                 "amplitudeResponse", QStringLiteral("по АЧХ"), m_amplitudeCalib, "amplitudeCalib",
                 QStringLiteral("по Calib и Calper"));
    amplitude->setAlignment(Qt::AlignHCenter);
    column->addWidget(amplitude);

    // Its title is nearly as wide as the page: the box asks only the room the title takes.
    auto* fk =
        new CTitledGroupBox(QStringLiteral("Параметры внешней программы F-K анализа"), frame);
    fk->setAlignment(Qt::AlignHCenter);
    auto* grid = new QGridLayout(fk);
    grid->setContentsMargins(kBoxMargins);
    grid->setVerticalSpacing(0);
    m_program = new CPathEdit(QStringLiteral("fkProgram"), fk);
    m_exchange = new CPathEdit(QStringLiteral("fkExchangeDirectory"), fk);
    auto* programLabel = new QLabel(QStringLiteral("Имя программы"), fk);
    programLabel->setWordWrap(true);
    programLabel->setBuddy(m_program->edit());
    auto* exchangeLabel = new QLabel(QStringLiteral("Каталог для обмена данными"), fk);
    exchangeLabel->setWordWrap(true);
    exchangeLabel->setContentsMargins(0, kPairGap, 0, 0);
    exchangeLabel->setBuddy(m_exchange->edit());
    grid->addWidget(programLabel, 0, 0);
    grid->addWidget(m_program, 1, 0);
    grid->addWidget(exchangeLabel, 2, 0);
    grid->addWidget(m_exchange, 3, 0);
    column->addWidget(fk);

    column->addWidget(makeSaveButton(frame), 0, Qt::AlignLeft);
    column->addStretch();

    Settings& settings = GlobalSettings();
    bindEdit(m_program->edit(), settings.fkProgram);
    bindEdit(m_exchange->edit(), settings.fkExchangeDirectory);
    connect(m_lastIdZaq, &QRadioButton::clicked, this, [] { GlobalSettings().lastIdSource = 1; });
    connect(m_lastIdCss, &QRadioButton::clicked, this, [] { GlobalSettings().lastIdSource = 0; });
    connect(m_fileListZaq, &QRadioButton::clicked, this,
            [] { GlobalSettings().fileListSource = 0; });
    connect(m_fileListCss, &QRadioButton::clicked, this,
            [] { GlobalSettings().fileListSource = 1; });
    connect(m_saveToCss, &QCheckBox::clicked, this,
            [](bool ticked) { GlobalSettings().saveToCssDatabase = ticked ? 1 : 0; });
    connect(m_amplitudeResponse, &QRadioButton::clicked, this,
            [] { GlobalSettings().defaultAmplitude = 0; });
    connect(m_amplitudeCalib, &QRadioButton::clicked, this,
            [] { GlobalSettings().defaultAmplitude = 1; });
    connect(m_program, &CPathEdit::browseClicked, this, [this] { chooseProgram(); });
    connect(m_exchange, &CPathEdit::browseClicked, this,
            [this] { chooseFolderFor(m_exchange->edit()); });
}

void COptionsPage::initialise() {
    fill();
}

void COptionsPage::showEvent(QShowEvent* event) {
    CSettingsPage::showEvent(event);
    fill();
}

void COptionsPage::hideEvent(QHideEvent* event) {
    CSettingsPage::hideEvent(event);
    fill();
}

void COptionsPage::fill() {
    const Settings& settings = GlobalSettings();
    (settings.lastIdSource == 1 ? m_lastIdZaq : m_lastIdCss)->setChecked(true);
    (settings.fileListSource == 0 ? m_fileListZaq : m_fileListCss)->setChecked(true);
    m_saveToCss->setChecked(settings.saveToCssDatabase == 1);
    (settings.defaultAmplitude == 0 ? m_amplitudeResponse : m_amplitudeCalib)->setChecked(true);
    m_program->edit()->setText(FromCp1251(settings.fkProgram.view()));
    m_exchange->edit()->setText(FromCp1251(settings.fkExchangeDirectory.view()));

    // Without a CSS database only ZAQ can serve; the values in Settings wait for this page's
    // "Сохранить".
    const bool haveCss = CssDatabaseConfigured(settings);
    if (!haveCss) {
        m_lastIdZaq->setChecked(true);
        m_fileListZaq->setChecked(true);
        m_saveToCss->setChecked(false);
    }
    m_lastIdCss->setEnabled(haveCss);
    m_fileListCss->setEnabled(haveCss);
    m_saveToCss->setEnabled(haveCss);
}

void COptionsPage::prepareSave() {
    Settings& settings = GlobalSettings();
    settings.lastIdSource = m_lastIdZaq->isChecked() ? 1 : 0;
    settings.fileListSource = m_fileListZaq->isChecked() ? 0 : 1;
    settings.saveToCssDatabase = m_saveToCss->isChecked() ? 1 : 0;
}

void COptionsPage::chooseProgram() {
    FileDialogRequest request;
    request.filters = {"Программы (*.exe)", "All Files (*.*)"};
    request.defaultExtension = "*";
    const std::optional<std::string> chosen = CurrentPlatform().ChooseOpenFile(request);
    if (!chosen) {
        return;
    }
    const QString name = FileNameOnly(*chosen);
    if (!name.isEmpty()) {
        m_program->edit()->setText(name);
    }
}

}  // namespace zaq
