/*
 * Covers three DAOs that keep their tables side by side in one SingleAnalysis file: beats, PTT
 * rows and ST rows. Each test creates the tables it needs, adds an array of records and reads them
 * back, since reading or adding without the table fails. The last test also brings in rows from a
 * second database file.
 */
#include "studystore/CEcgPTTDao.h"
#include "studystore/CEcgRWaveDao.h"
#include "studystore/CEcgSTDao.h"
#include "studystore/tests/CDatabaseTestFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fs = std::filesystem;
using QEL::VY7::DAL::CEcgPTTDao;
using QEL::VY7::DAL::CEcgRWaveDao;
using QEL::VY7::DAL::CEcgSTDao;
using QEL::VY7::Entity::EcgPTTInfo;
using QEL::VY7::Entity::EcgRWaveInfo;
using QEL::VY7::Entity::EcgSTInfo;

namespace {

class CEcgRWaveDaoTest : public CDatabaseTestFixture {
protected:
    fs::path Db() const { return DbPath("SingleAnalysis"); }
};

TEST_F(CEcgRWaveDaoTest, StoresBeatTypeUnchangedAndAppends) {
    CEcgRWaveDao dao(Db());
    ASSERT_EQ(dao.CreateTable(), 1);
    // The element already present must survive each read: the empty table leaves the size at 1,
    // and two beats then make it 3.
    std::vector<EcgRWaveInfo> out(1);
    ASSERT_EQ(dao.GetAllInfo(out), 1);
    EXPECT_EQ(out.size(), 1u);
    // 129 is 128 + 1, so the first beat has the high bit set on top of type 1. The DAO must keep
    // that bit; a reader masks with 0x7f to get the 1 back.
    const EcgRWaveInfo beats[] = {{1, 1000, 129, 1}, {2, 1800, 2, -1}};
    ASSERT_EQ(dao.AddInfo(beats, 2), 1);
    ASSERT_EQ(dao.GetAllInfo(out), 1);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1].Type, 129);
    EXPECT_EQ(out[1].Type & 0x7f, 1);
    EXPECT_EQ(out[2].Offset, 1800);
    EXPECT_EQ(out[2].Direction, -1);
}

TEST_F(CEcgRWaveDaoTest, PttAndStRowsRoundTrip) {
    CEcgPTTDao ptt(Db());
    CEcgSTDao st(Db());
    ASSERT_EQ(ptt.CreateTable(), 1);
    ASSERT_EQ(st.CreateTable(), 1);
    const EcgPTTInfo pttRows[] = {{1, 210, 120, 80, 93}};
    // Negative values in both columns show that the sign survives storage.
    const EcgSTInfo stRows[] = {{1, -12, 3}, {2, 7, -4}};
    ASSERT_EQ(ptt.AddInfo(pttRows, 1), 1);
    ASSERT_EQ(st.AddInfo(stRows, 2), 1);
    EXPECT_EQ(Query(Db(), "SELECT * FROM PTTInfoTable"), std::vector<std::string>{"1|210|120|80|93"});
    std::vector<EcgSTInfo> out;
    ASSERT_EQ(st.GetAllInfo(out), 1);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].Value, -12);
    EXPECT_EQ(out[1].Slope, -4);
    std::vector<EcgPTTInfo> pttOut;
    ASSERT_EQ(ptt.GetAllInfo(pttOut), 1);
    ASSERT_EQ(pttOut.size(), 1u);
    EXPECT_EQ(pttOut[0].MBP, 93);
}

TEST_F(CEcgRWaveDaoTest, MissingTableFailsAndUpgradeCopiesRows) {
    CEcgRWaveDao dao(Db());
    const EcgRWaveInfo beat{1, 1, 1, 1};
    EXPECT_EQ(dao.AddInfo(&beat, 1), 0);
    std::vector<EcgRWaveInfo> out;
    EXPECT_EQ(dao.GetAllInfo(out), 0);
    // One entry for the failed add and one for the failed read.
    EXPECT_EQ(Errors().size(), 2u);

    const fs::path old = DbPath("old.db");
    // The old table declares its columns without types, yet its values must arrive as the same
    // integers.
    Exec(old, "CREATE TABLE RWaveTable ('Index', 'Offset', 'Type', 'Direction');"
              "INSERT INTO RWaveTable VALUES (1, 500, 2, 0);");
    ASSERT_EQ(dao.CreateTable(), 1);
    // Puts a row in the target before the upgrade. Only the old file's row is left afterwards, so
    // Upgrade replaces the content rather than adding to it.
    ASSERT_EQ(dao.AddInfo(&beat, 1), 1);
    EXPECT_EQ(dao.Upgrade(1, 0, old), 1);
    EXPECT_EQ(Query(Db(), "SELECT * FROM RWaveTable"), std::vector<std::string>{"1|500|2|0"});
}

} // namespace
