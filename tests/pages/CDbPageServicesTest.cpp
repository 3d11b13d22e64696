/*
 * Runs the ZAQ and CSS database pages against live ODBC data sources whose names and credentials
 * come from environment variables. openPages writes these into a settings file, initialises the
 * ZAQ page and then the CSS page, and shows both. The tests then find widgets by object name,
 * press the test button and read the reports collected in platform.boxes.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "PageTest.h"
#include "pages/CCssDbPage.h"
#include "pages/CDbPage.h"

// The database pages on the data sources and servers of scripts/services.
namespace zaq::test {
namespace {

// getenv gives null for an unset variable, and a std::string must not be built from null. Unset
// and empty therefore look the same to the callers.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

class DbPageServicesTest : public PageTest {
protected:
    // The constructor runs before SetUp, so the flag has its value by the time PageTest::SetUp
    // runs.
    DbPageServicesTest() { ownDataSources = false; }

    void SetUp() override {
        // GTEST_SKIP returns from SetUp, so neither PageTest::SetUp nor the test body runs. Only
        // the two DSN names are required; user and password may be empty.
        if (Env("ZAQ_PG_DSN").empty() || Env("ZAQ_SQLITE_DSN").empty()) {
            GTEST_SKIP() << "no services: run eval \"$(scripts/services env)\" first";
        }
        PageTest::SetUp();
    }

    // The ZAQ database on SQLite, the CSS database on PostgreSQL.
    void openPages() {
        // The file must exist before the ZAQ page is initialised, because that step loads the
        // settings.
        writeSettingsFile("[DATABASE]\nODBC=" + Env("ZAQ_SQLITE_DSN") + "\nUSER=\nPASSWORD=\n" +
                          "ODBC_CSS=" + Env("ZAQ_PG_DSN") + "\nUSER_CSS=" + Env("ZAQ_PG_USER") +
                          "\nPASSWORD_CSS=" + Env("ZAQ_PG_PASSWORD") + "\n");
        zaqPage = std::make_unique<CDbPage>();
        zaqPage->initialise();
        cssPage = std::make_unique<CCssDbPage>();
        cssPage->initialise();
        show(*zaqPage);
        show(*cssPage);
    }

    static std::vector<std::string> items(QWidget& page) {
        auto* combo = page.findChild<QComboBox*>("dataSource");
        std::vector<std::string> texts;
        for (int i = 0; i < combo->count(); ++i) {
            texts.push_back(combo->itemText(i).toStdString());
        }
        return texts;
    }

    std::unique_ptr<CDbPage> zaqPage;
    std::unique_ptr<CCssDbPage> cssPage;
};

TEST_F(DbPageServicesTest, PagesListTheMachinesDataSourcesSystemFirst) {
    openPages();
    // System sources come before user sources, and Zaq_Both, defined as both kinds, keeps an item
    // in each group.
    const std::vector<std::string> expected = {
        "Zaq_Both (System DSN)",   "zaq_mariadb (System DSN)", "zaq_pg (System DSN)",
        "zaq_sqlite (System DSN)", "Zaq_Both (User DSN)",      "zaq_user_sqlite (User DSN)"};
    EXPECT_EQ(items(*zaqPage), expected);
    std::vector<std::string> withBlank = {" "};
    withBlank.insert(withBlank.end(), expected.begin(), expected.end());
    EXPECT_EQ(items(*cssPage), withBlank);
    EXPECT_EQ(zaqPage->findChild<QComboBox*>("dataSource")->currentText().toStdString(),
              "zaq_sqlite (System DSN)");
    EXPECT_EQ(cssPage->findChild<QComboBox*>("dataSource")->currentText().toStdString(),
              "zaq_pg (System DSN)");
}

TEST_F(DbPageServicesTest, InitialisationConnectsToTheZaqDatabaseWithTheReport) {
    openPages();
    // Two pages were initialised but one box is expected: only the ZAQ page connects at this
    // point.
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].caption, "Подключение к источнику данных!");
    // rfind with position 0 can match only at the start, so this is a prefix test; whatever the
    // report says after the data source name is left open.
    EXPECT_EQ(
        platform.boxes[0].text.rfind("Успешное подключение к DSN: " + Env("ZAQ_SQLITE_DSN"), 0),
        0u);
}

TEST_F(DbPageServicesTest, TestConnectsToThePagesOwnDatabase) {
    openPages();
    struct {
        bool css;
        std::string dataSource;
    } const cases[] = {{true, Env("ZAQ_PG_DSN")}, {false, Env("ZAQ_SQLITE_DSN")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dataSource);
        // Initialisation, and later the previous case, has left a report that would spoil the
        // count.
        platform.boxes.clear();
        QWidget& page = c.css ? static_cast<QWidget&>(*cssPage) : *zaqPage;
        QTest::mouseClick(page.findChild<QPushButton*>("test"), Qt::LeftButton);
        ASSERT_EQ(platform.boxes.size(), 1u);
        EXPECT_EQ(platform.boxes[0].caption, "Подключение к источнику данных!");
        EXPECT_EQ(platform.boxes[0].text.rfind("Успешное подключение к DSN: " + c.dataSource, 0),
                  0u)
            << platform.boxes[0].text;
    }
}

TEST_F(DbPageServicesTest, TestWithAWrongPasswordShowsTheErrorReportWithoutThePassword) {
    openPages();
    platform.boxes.clear();
    auto* password = cssPage->findChild<QLineEdit*>("password");
    // The new password is typed but not saved, so the test button has to use what the edit holds
    // now.
    password->setText("wrong-Zq9");
    QTest::mouseClick(cssPage->findChild<QPushButton*>("test"), Qt::LeftButton);
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].caption, "Ошибка при подключении к базе данных");
    EXPECT_EQ(platform.boxes[0].text.find("wrong-Zq9"), std::string::npos);
}

}  // namespace
}  // namespace zaq::test
