/*
 * Stores heart-rate-variability segments through CEcgHRVDao and reads them back, checking both the
 * text in HRVLogTable and the records returned. Only the time of day survives storage, so dates
 * differ after a round trip. The other tests feed in rows the DAO did not write and make a batch
 * fail halfway.
 */
#include "studystore/CEcgHRVDao.h"
#include "studystore/tests/CDatabaseTestFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fs = std::filesystem;
using QEL::VY7::DAL::CEcgHRVDao;
using QEL::VY7::Entity::EcgHRVInfo;
using QEL::VY7::Entity::StudyDateTime;

namespace {

// Gives every field a distinct value, so that swapped columns show up. The fractions are exact in
// binary, which lets them come back without rounding.
EcgHRVInfo Segment(int index) {
    EcgHRVInfo info;
    info.Index = index;
    info.Time = StudyDateTime::FromParts(2024, 3, 1, 22, 5, 7);
    info.MaxRR = 1200;
    info.AvgRR = 900;
    info.MinRR = 600;
    info.SDNN = 45.5;
    info.CV = 0.25;
    info.rMSSd = 30.125;
    info.VLF = 1000.5;
    info.LF = 500.25;
    info.HF = 250.75;
    info.LH = 2.0;
    info.SleepStage = "N2";
    return info;
}

class CEcgHRVDaoTest : public CDatabaseTestFixture {
protected:
    fs::path Db() const { return DbPath("SingleAnalysis"); }
};

TEST_F(CEcgHRVDaoTest, TimeOfDayTextRoundTrip) {
    CEcgHRVDao dao(Db());
    ASSERT_EQ(dao.CreateTable(), 1);
    const EcgHRVInfo written = Segment(1);
    ASSERT_EQ(dao.AddInfo(&written, 1), 1);
    // Each part is padded to two places and joined by " : ", which gives two spaces before the 5
    // and the 7.
    EXPECT_EQ(Query(Db(), "SELECT \"Time\" FROM HRVLogTable"), std::vector<std::string>{"22 :  5 :  7"});

    // Starts with one element to show that GetAllInfo appends: the stored row lands at index 1.
    std::vector<EcgHRVInfo> out(1);
    ASSERT_EQ(dao.GetAllInfo(out), 1);
    ASSERT_EQ(out.size(), 2u);
    const EcgHRVInfo& read = out[1];
    // The date 2024-03-01 was not stored, so the record comes back on 1900-01-01.
    EXPECT_EQ(read.Time, StudyDateTime::FromParts(1900, 1, 1, 22, 5, 7));
    EXPECT_EQ(read.Index, 1);
    EXPECT_EQ(read.MaxRR, 1200);
    EXPECT_EQ(read.AvgRR, 900);
    EXPECT_EQ(read.MinRR, 600);
    EXPECT_DOUBLE_EQ(read.SDNN, 45.5);
    EXPECT_DOUBLE_EQ(read.CV, 0.25);
    EXPECT_DOUBLE_EQ(read.rMSSd, 30.125);
    EXPECT_DOUBLE_EQ(read.VLF, 1000.5);
    EXPECT_DOUBLE_EQ(read.LF, 500.25);
    EXPECT_DOUBLE_EQ(read.HF, 250.75);
    EXPECT_DOUBLE_EQ(read.LH, 2.0);
    EXPECT_EQ(read.SleepStage, "N2");
    EXPECT_TRUE(Errors().empty());
}

TEST_F(CEcgHRVDaoTest, OtherWritersTextsAreReadLeniently) {
    CEcgHRVDao dao(Db());
    ASSERT_EQ(dao.CreateTable(), 1);
    // Row 1 has uneven spacing in its time, "-" for numbers and a NULL stage; row 2 has a date
    // where a time belongs; row 3 has no time. All three must still be returned, with unreadable
    // times marked Invalid and "-" read as 0.
    Exec(Db(), "INSERT INTO HRVLogTable VALUES (1, ' 1:2 : 3', 0, 0, 0, '-', '-', '-', 0, 0, 0, 0, NULL);"
               "INSERT INTO HRVLogTable VALUES (2, '2024-01-01', 0, 0, 0, '1.5', NULL, 0, 0, 0, 0, 0, 'W');"
               "INSERT INTO HRVLogTable VALUES (3, NULL, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'W');");
    std::vector<EcgHRVInfo> out;
    ASSERT_EQ(dao.GetAllInfo(out), 1);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].Time, StudyDateTime::FromParts(1900, 1, 1, 1, 2, 3));
    EXPECT_EQ(out[0].SDNN, 0.0);
    EXPECT_EQ(out[0].SleepStage, "");
    EXPECT_EQ(out[1].Time.status, StudyDateTime::Status::Invalid);
    EXPECT_EQ(out[1].SDNN, 1.5);
    EXPECT_EQ(out[2].Time.status, StudyDateTime::Status::Invalid);
}

TEST_F(CEcgHRVDaoTest, FailingThirdRowStoresNone) {
    CEcgHRVDao dao(Db());
    ASSERT_EQ(dao.CreateTable(), 1);
    // The trigger refuses only Index 3, so two inserts have succeeded by the time the batch fails.
    Exec(Db(), "CREATE TRIGGER Refuse BEFORE INSERT ON HRVLogTable WHEN NEW.\"Index\" = 3 "
               "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    const EcgHRVInfo rows[] = {Segment(1), Segment(2), Segment(3)};
    EXPECT_EQ(dao.AddInfo(rows, 3), 0);
    // A count of 2 here would mean that the batch was not rolled back as a whole.
    EXPECT_EQ(Query(Db(), "SELECT COUNT(*) FROM HRVLogTable"), std::vector<std::string>{"0"});
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].file, "EcgHRVDao");
    // An empty batch counts as success, even with the trigger in place.
    EXPECT_EQ(dao.AddInfo(rows, 0), 1);
}

} // namespace
