/*
 * Runs CConnSettingDao against a scratch SysDB and a settings folder laid out like an installed
 * program. Constructing the DAO is enough to create the table and its default row, so the tests
 * build one and then look at the row with raw SQL. The later tests empty the table first, to reach
 * the insert path and the no-row path.
 */
#include "studystore/CConnSettingDao.h"
#include "studystore/tests/CDatabaseTestFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

using QEL::VY7::DAL::CConnSettingDao;
using QEL::VY7::Entity::ConnSetting;

namespace {

class CConnSettingDaoTest : public CDatabaseTestFixture {
protected:
    // The base version runs first because it sets m_dir, on which the paths below depend.
    // Redirecting XDG_CONFIG_HOME makes the key file land in the test folder instead of the user's
    // real configuration.
    void SetUp() override {
        CDatabaseTestFixture::SetUp();
        ::setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
        m_settings = m_dir / "program";
        std::filesystem::create_directories(m_settings);
        // The defaults file as the build installs it beside the programs.
        std::filesystem::copy(std::filesystem::path(SUITE_SOURCE_DIR) / "resources" / "defaults",
                              m_settings / "defaults");
        m_db = DbPath("SysDB");
    }
    void TearDown() override {
        ::unsetenv("XDG_CONFIG_HOME");
        CDatabaseTestFixture::TearDown();
    }

    // Gives the one stored row, or a text such as "<2 rows>", so that a missing or duplicated row
    // fails the comparison with a readable message.
    std::string Row() const {
        const auto rows = Query(m_db, "select J8Port, J8SerialEnabled, TitrationEnabled, TitrationPort, "
                                      "CameraEnabled, CameraIP, CameraPort, CameraUsername from ConnSetting");
        return rows.size() == 1 ? rows[0] : "<" + std::to_string(rows.size()) + " rows>";
    }

    std::filesystem::path m_settings;
    std::filesystem::path m_db;
};

TEST_F(CConnSettingDaoTest, DefaultRowWithoutVideoCfg) {
    CConnSettingDao dao(m_db, m_settings);
    EXPECT_EQ(Row(), "8081|0|1|3388|0|127.0.0.1|8000|admin");
    ConnSetting s;
    ASSERT_EQ(dao.GetConnSetting(s), 1);
    EXPECT_EQ(s.CameraPassword, "dorvane482");
    EXPECT_TRUE(s.TitrationEnabled);
    EXPECT_FALSE(s.CameraEnabled);
    ConnSetting defaults;
    ASSERT_EQ(dao.GetDefaultConnSetting(defaults), 1);
    EXPECT_EQ(defaults.CameraUsername, "admin");
    EXPECT_EQ(defaults.CameraPassword, "dorvane482");
    EXPECT_EQ(defaults.J8Port, 8081);
}

TEST_F(CConnSettingDaoTest, DefaultRowTakesVideoCfgOnceOnly) {
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // DAO reads it. The file has no port, so the row keeps 8000 while the address changes and the
    // camera becomes enabled.
    std::ofstream(m_settings / "VideoCfg.ini") << "[config]\nip=192.168.1.64\n";
    { CConnSettingDao dao(m_db, m_settings); }
    EXPECT_EQ(Row(), "8081|0|1|3388|1|192.168.1.64|8000|admin");
    // The row already exists by now, so neither the new address nor port 9000 may reach it.
    std::ofstream(m_settings / "VideoCfg.ini") << "[config]\nip=10.0.0.1\nport=9000\n";
    CConnSettingDao again(m_db, m_settings);
    EXPECT_EQ(Row(), "8081|0|1|3388|1|192.168.1.64|8000|admin");
}

TEST_F(CConnSettingDaoTest, SetUpdatesTheSingleRowAndSealsThePassword) {
    CConnSettingDao dao(m_db, m_settings);
    // With the table empty, the first SetConnSetting has to insert and the second has to update;
    // Row() would report two rows if both inserted.
    Exec(m_db, "delete from ConnSetting");
    ConnSetting s;
    ASSERT_EQ(dao.GetDefaultConnSetting(s), 1);
    s.CameraPassword = "cam'pass";
    ASSERT_EQ(dao.SetConnSetting(s), 1);
    s.J8SerialEnabled = true;
    s.CameraIP = "it's.local";
    ASSERT_EQ(dao.SetConnSetting(s), 1);
    EXPECT_EQ(Row(), "8081|1|1|3388|0|it's.local|8000|admin");
    const auto stored = Query(m_db, "select CameraPassword from ConnSetting");
    ASSERT_EQ(stored.size(), 1u);
    // The column must not contain the plain text, while the DAO still returns it unchanged further
    // down.
    EXPECT_EQ(stored[0].find("cam'pass"), std::string::npos);
    struct stat info {};
    ASSERT_EQ(::stat((m_dir / "config" / "kestrov" / "credentials.key").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ConnSetting read;
    ASSERT_EQ(dao.GetConnSetting(read), 1);
    EXPECT_EQ(read.CameraPassword, "cam'pass");
    EXPECT_TRUE(read.J8SerialEnabled);
}

TEST_F(CConnSettingDaoTest, EmptyTableLeavesTheRecordUntouched) {
    CConnSettingDao dao(m_db, m_settings);
    Exec(m_db, "delete from ConnSetting");
    ConnSetting s;
    s.J8Port = 1;
    EXPECT_EQ(dao.GetConnSetting(s), 0);
    EXPECT_EQ(s.J8Port, 1);
    // A DAO built without paths has no database to read and must report 0.
    CConnSettingDao none;
    EXPECT_EQ(none.GetConnSetting(s), 0);
}

} // namespace
