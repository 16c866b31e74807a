/*
 * Tests the language and notch frequency settings, where a fallback applies as long as the
 * database has no value. The getters return 1 if a settings row exists and 0 if not, and fill
 * their output in both cases, so callers must not take 0 to mean that the output is unset.
 */
#include "studystore/CSystemConfigDao.h"
#include "studystore/tests/CDatabaseTestFixture.h"

#include <gtest/gtest.h>

#include <fstream>

using QEL::VY7::DAL::CSystemConfigDao;

namespace {

class CSystemConfigDaoTest : public CDatabaseTestFixture {
protected:
    void SetUp() override {
        CDatabaseTestFixture::SetUp();
        // A separate directory stands for the program folder, in which the DAO looks for lang.ini.
        m_settings = m_dir / "program";
        std::filesystem::create_directories(m_settings);
        m_db = DbPath("SysDB");
        ASSERT_EQ(CSystemConfigDao(m_db, m_settings).CreateTable(), 1);
    }
    std::filesystem::path m_settings;
    std::filesystem::path m_db;
};

TEST_F(CSystemConfigDaoTest, NotchFrequencyDefaultsTo50WithoutRow) {
    CSystemConfigDao dao(m_db, m_settings);
    int hz = -1;
    EXPECT_EQ(dao.GetDefaultNotchFre(hz), 0);
    EXPECT_EQ(hz, 50);
    ASSERT_EQ(dao.SetDefaultLanguage("Deutsch"), 1);
    // Setting the language created a row with no frequency in it. The row now counts, so the
    // result is 1 and the value 0, not the fallback of 50.
    EXPECT_EQ(dao.GetDefaultNotchFre(hz), 1);
    EXPECT_EQ(hz, 0);
    ASSERT_EQ(dao.SetDefaultNotchFre(60), 1);
    EXPECT_EQ(dao.GetDefaultNotchFre(hz), 1);
    EXPECT_EQ(hz, 60);
    EXPECT_EQ(Query(m_db, "select LANGPACK, NotchFilterFre from INI"),
              std::vector<std::string>{"Deutsch|60"});
}

TEST_F(CSystemConfigDaoTest, LanguageFallsBackToLangIni) {
    CSystemConfigDao dao(m_db, m_settings);
    std::string name = "x";
    // With neither a row nor a lang.ini the name is emptied, which removes the old "x".
    EXPECT_EQ(dao.GetDefaultLanguage(name), 0);
    EXPECT_EQ(name, "");
    std::ofstream(m_settings / "lang.ini") << "[config]\nlanguage=Français\n";
    // The name now comes from the file, but the result stays 0 because there is still no row.
    EXPECT_EQ(dao.GetDefaultLanguage(name), 0);
    EXPECT_EQ(name, "Français");
    ASSERT_EQ(dao.SetDefaultNotchFre(50), 1); // a row whose LANGPACK is NULL
    EXPECT_EQ(dao.GetDefaultLanguage(name), 1);
    EXPECT_EQ(name, "Français");
    ASSERT_EQ(dao.SetDefaultLanguage("It's English"), 1);
    EXPECT_EQ(dao.GetDefaultLanguage(name), 1);
    EXPECT_EQ(name, "It's English");
}

} // namespace
