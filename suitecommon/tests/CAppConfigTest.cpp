/*
 * Checks that application settings survive being written to and read from a configuration table in
 * a temporary database file. The fixture creates a new table before each test, and its helpers
 * read and write raw text through the DAO, so a test can compare what CAppConfig reports with what
 * is really stored. Calls answer 1 for success and 0 for failure. The last test skips the fixture
 * and uses a folder that does not exist.
 */
#include "suitecommon/CAppConfig.h"

#include "studystore/CConfigDao.h"

#include <gtest/gtest.h>

#include <unistd.h>

using QEL::VY7::Common::CAppConfig;
namespace fs = std::filesystem;

namespace {

class CAppConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps two simultaneous runs apart. Tests within one run share the name,
        // so the file is removed both before and after each of them.
        m_db = fs::path(::testing::TempDir()) / ("sysdb-config-" + std::to_string(::getpid()));
        fs::remove(m_db);
        QEL::VY7::DAL::CConfigDao dao(m_db);
        ASSERT_EQ(dao.CreateTable(), 1);
    }
    void TearDown() override { fs::remove(m_db); }
    std::string Stored(const char* key) {
        QEL::VY7::DAL::CConfigDao dao(m_db);
        std::string value;
        // The status is dropped, so a failed read shows up only in the text that the caller
        // compares.
        dao.GetConfig(key, value);
        return value;
    }
    void Store(const char* key, const std::string& value) {
        QEL::VY7::DAL::CConfigDao dao(m_db);
        ASSERT_EQ(dao.SetConfig(key, value), 1);
    }

    fs::path m_db;
};

} // namespace

TEST_F(CAppConfigTest, RecentFoldersMoveToTheFrontAndStayBounded) {
    struct Case {
        const char* stored;
        const char* saved;
        const char* expected;
    };
    // Row three stores six folders and saves a seventh, so "/6" falls off the end. Row four shows
    // that empty items vanish when the list is rewritten.
    const Case cases[] = {
        {"/d/a|/e/b", "/d/a", "/d/a|/e/b"},
        {"/d/a|/e/b", "/e/b", "/e/b|/d/a"},
        {"/1|/2|/3|/4|/5|/6", "/f/c", "/f/c|/1|/2|/3|/4|/5"},
        {"|/d/a||/e/b|", "/x", "/x|/d/a|/e/b"},
    };
    for (const Case& c : cases) {
        Store("PatientDataDir", c.stored);
        EXPECT_EQ(CAppConfig(m_db).SavePatientDataDir(c.saved), 1) << c.saved;
        EXPECT_EQ(Stored("PatientDataDir"), c.expected) << c.stored;
    }
    // The bar separates list items, so this folder would read back as two.
    EXPECT_EQ(CAppConfig(m_db).SavePatientDataDir("/bad|folder"), 0);
}

TEST_F(CAppConfigTest, FirstFolderIsStoredAloneAndLoadsAppendDroppingEmptyItems) {
    CAppConfig config(m_db);
    // The preset item proves that loading appends to the caller's vector instead of replacing it.
    std::vector<std::string> folders{"kept"};
    EXPECT_EQ(config.LoadPatientDataDir(folders), 0);
    EXPECT_EQ(config.SavePatientDataDir("/data/x"), 1);
    EXPECT_EQ(Stored("PatientDataDir"), "/data/x");
    Store("PatientDataDir", "/d/a||/e/b|c");
    EXPECT_EQ(config.LoadPatientDataDir(folders), 1);
    EXPECT_EQ(folders, (std::vector<std::string>{"kept", "/d/a", "/e/b", "c"}));
}

TEST_F(CAppConfigTest, NumbersFlagsAndPositionRoundTrip) {
    CAppConfig config(m_db);
    // Distinct presets reveal which loads write on a missing key: the battery type becomes -1, the
    // exit flag keeps its 7.
    int kind = 5, flag = 7, stage = 9;
    EXPECT_EQ(config.LoadBatteryType(kind), 0);
    EXPECT_EQ(kind, -1);
    EXPECT_EQ(config.LoadMainExitFlag(flag), 0);
    EXPECT_EQ(flag, 7);
    EXPECT_EQ(config.SaveBatteryType(1), 1);
    EXPECT_EQ(config.LoadBatteryType(kind), 1);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(config.SaveDefaultStage(3), 1);
    EXPECT_EQ(config.LoadDefaultStage(stage), 1);
    EXPECT_EQ(stage, 3);
    EXPECT_EQ(config.SaveWristAwakeAnalysisFlag(1), 1);
    EXPECT_EQ(config.LoadWristAwakeAnalysisFlag(flag), 1);
    EXPECT_EQ(flag, 1);

    int l = 0, t = 0, w = 0, h = 0;
    EXPECT_EQ(config.LoadPatientFindDlgPos(l, t, w, h), 0);
    EXPECT_EQ(config.SavePatientFindDlgPos(10, -20, 640, 480), 1);
    EXPECT_EQ(Stored("PatientFindDlgPos"), "10,-20,640,480");
    EXPECT_EQ(config.LoadPatientFindDlgPos(l, t, w, h), 1);
    EXPECT_EQ(h, 480);
    // Two numbers out of four make the stored position unusable, so the load reports 0.
    Store("PatientFindDlgPos", "1,2");
    EXPECT_EQ(config.LoadPatientFindDlgPos(l, t, w, h), 0);
}

TEST_F(CAppConfigTest, PromptIsTrueOnlyForTheTextOne) {
    CAppConfig config(m_db);
    // Empty text still counts as a stored value: the load returns 1 and sets the prompt to 0.
    for (const char* text : {"01", "true", "0", ""}) {
        Store("PatientInfoDlgPrompt", text);
        int prompt = 1;
        EXPECT_EQ(config.LoadPatientInfoDlgPrompt(prompt), 1);
        EXPECT_EQ(prompt, 0) << text;
    }
    EXPECT_EQ(config.SavePatientInfoDlgPrompt(1), 1);
    int prompt = 0;
    config.LoadPatientInfoDlgPrompt(prompt);
    EXPECT_EQ(prompt, 1);
}

TEST_F(CAppConfigTest, UpdateServerMustBeHttps) {
    CAppConfig config(m_db);
    EXPECT_EQ(config.SaveUpdateServerUrl("http://plain.example.org"), 0);
    EXPECT_EQ(config.SaveUpdateServerUrl("https://upd.example.org"), 1);
    std::string url;
    EXPECT_EQ(config.LoadUpdateServerUrl(url), 1);
    EXPECT_EQ(url, "https://upd.example.org");
}

TEST(CAppConfigNoDatabase, EveryOperationReportsFailure) {
    CAppConfig config(fs::path("/nonexistent-folder-for-test/SysDB"));
    int kind = 0;
    EXPECT_EQ(config.SaveBatteryType(1), 0);
    EXPECT_EQ(config.LoadBatteryType(kind), 0);
}
