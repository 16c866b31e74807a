/*
 * Runs CAnalysisDataDao against a real SQLite file: reading, counting and deleting analyses,
 * telling cloud from local data sources, and rebuilding the table on upgrade. Each test opens a
 * DAO on the path from Db() and either has it create the table or, for the failed rebuild, lays
 * down an older table by raw SQL first. Expectations go through the DAO's own getters and, where
 * the stored form matters, through the fixture's Query and SchemaOf, which bypass the DAO. DAO
 * calls answer 1 for success and 0 for failure; results such as counts and rows come back through
 * reference arguments.
 */
#include "studystore/CAnalysisDataDao.h"
#include "studystore/tests/CDatabaseTestFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fs = std::filesystem;
using QEL::VY7::DAL::CAnalysisDataDao;
using QEL::VY7::Entity::AnalysisData;
using QEL::VY7::Entity::StudyDateTime;

namespace {

// The three date-times differ from each other, so swapped columns show up in a round trip. The
// creation date is a leap day close to midnight, where a slip of a day or a few seconds would
// change the date. The duration is held as a date-time too: 7:30:00 on 1899-12-30.
AnalysisData Analysis(const std::string& source, const std::string& name) {
    AnalysisData data;
    data.DataSource = source;
    data.AnalysisName = name;
    data.CreateDate = StudyDateTime::FromParts(2024, 2, 29, 23, 59, 58);
    data.StartTimeExceptAbandon = StudyDateTime::FromParts(2024, 2, 28, 22, 5, 7);
    data.DurationExceptAbandon = StudyDateTime::FromParts(1899, 12, 30, 7, 30, 0);
    return data;
}

class CAnalysisDataDaoTest : public CDatabaseTestFixture {
protected:
    fs::path Db() const { return DbPath("PersonalDB"); }
};

TEST_F(CAnalysisDataDaoTest, EmptyListReadsNothing) {
    CAnalysisDataDao dao(Db());
    ASSERT_EQ(dao.CreateTable(), 1);
    // Starts with one element to show that neither getter clears the caller's vector: after two
    // reads of an empty table its size is still 1.
    std::vector<AnalysisData> out(1);
    EXPECT_EQ(dao.GetAllAnaData(out), 1);
    EXPECT_EQ(dao.GetAllCloudAnaData(out), 1);
    EXPECT_EQ(out.size(), 1u);
    // Starts at -1, so the 0 expected below must have been written by GetAnaCount.
    int count = -1;
    EXPECT_EQ(dao.GetAnaCount(count), 1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(dao.IsAnaNameExist("Default", count), 1);
    EXPECT_EQ(count, 0);
}

TEST_F(CAnalysisDataDaoTest, RoundTripsDatesAndNamesAndDeletesByName) {
    CAnalysisDataDao dao(Db());
    ASSERT_EQ(dao.CreateTable(), 1);
    const AnalysisData first = Analysis("1", "Default");
    ASSERT_EQ(dao.AddAnaData(first), 1);
    ASSERT_EQ(dao.AddAnaData(Analysis("3", "Default")), 1);
    // Pasted into an SQL literal, the apostrophes would end it early, and the ü is outside ASCII;
    // the name has to come back unchanged.
    ASSERT_EQ(dao.AddAnaData(Analysis("2", "Nacht 'zwei' ü")), 1);

    std::vector<AnalysisData> out;
    ASSERT_EQ(dao.GetAllAnaData(out), 1);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].DataSource, "1");
    EXPECT_EQ(out[0].CreateDate, first.CreateDate);
    EXPECT_EQ(out[0].StartTimeExceptAbandon, first.StartTimeExceptAbandon);
    EXPECT_EQ(out[0].DurationExceptAbandon, first.DurationExceptAbandon);
    EXPECT_EQ(out[2].AnalysisName, "Nacht 'zwei' ü");
    // Looks at the stored text itself: year first, a space before the time, and each part padded
    // with zeros, so February is "02".
    EXPECT_EQ(Query(Db(), "SELECT CreateDate FROM AnalysisDataTable LIMIT 1"),
              std::vector<std::string>{"2024-02-29 23:59:58"});

    int count = 0;
    // Names are not unique: two rows are called "Default", so the count is 2 and not a mere yes or
    // no.
    EXPECT_EQ(dao.IsAnaNameExist("Default", count), 1);
    EXPECT_EQ(count, 2);
    // Deletes both "Default" rows, which leaves 3 - 2 = 1. The next call matches no row and still
    // returns 1, so the result does not tell whether anything was deleted.
    EXPECT_EQ(dao.DeleteAnaData("Default"), 1);
    EXPECT_EQ(dao.DeleteAnaData("none"), 1);
    EXPECT_EQ(dao.GetAnaCount(count), 1);
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(CAnalysisDataDaoTest, UnreadableDatesReadAsInvalidOrNull) {
    CAnalysisDataDao dao(Db());
    ASSERT_EQ(dao.CreateTable(), 1);
    AnalysisData bad = Analysis("1", "A");
    // Only the status changes; the parts set by Analysis are still a real date. The row can read
    // back as Invalid only if the status, not the parts, decides what is written.
    bad.CreateDate.status = StudyDateTime::Status::Invalid;
    ASSERT_EQ(dao.AddAnaData(bad), 1);
    // Month 13 and the empty text both have to read as Invalid, while an SQL NULL reads as Null.
    // Neither makes GetAllAnaData fail: the rows are returned with the status set per field.
    Exec(Db(), "INSERT INTO AnalysisDataTable VALUES ('1', 'B', '2024-13-01 00:00:00', '', NULL)");
    std::vector<AnalysisData> out;
    ASSERT_EQ(dao.GetAllAnaData(out), 1);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].CreateDate.status, StudyDateTime::Status::Invalid);
    EXPECT_EQ(out[1].CreateDate.status, StudyDateTime::Status::Invalid);
    EXPECT_EQ(out[1].StartTimeExceptAbandon.status, StudyDateTime::Status::Invalid);
    EXPECT_EQ(out[1].DurationExceptAbandon.status, StudyDateTime::Status::Null);
}

// A DataSource text and whether it counts as cloud data.
struct CloudCase {
    const char* dataSource;
    bool cloud;
};

// Takes WithParamInterface instead of TestWithParam, because the latter would bring in a second
// ::testing::Test base beside the fixture's.
class CAnalysisCloudTest : public CAnalysisDataDaoTest, public ::testing::WithParamInterface<CloudCase> {};

TEST_P(CAnalysisCloudTest, CloudDataHasUpperSixteenBitsOne) {
    const CloudCase& c = GetParam();
    EXPECT_EQ(CAnalysisDataDao::IsCloudDataSource(c.dataSource), c.cloud) << c.dataSource;
    CAnalysisDataDao dao(Db());
    ASSERT_EQ(dao.CreateTable(), 1);
    // The local row is there in each case, so the read has to filter: one row for a cloud source,
    // none otherwise.
    ASSERT_EQ(dao.AddAnaData(Analysis("1", "local")), 1);
    ASSERT_EQ(dao.AddAnaData(Analysis(c.dataSource, "probe")), 1);
    std::vector<AnalysisData> out;
    ASSERT_EQ(dao.GetAllCloudAnaData(out), 1);
    ASSERT_EQ(out.size(), c.cloud ? 1u : 0u);
    if (c.cloud) {
        EXPECT_EQ(out[0].AnalysisName, "probe");
    }
}

// The number shifted right by 16 bits must be exactly 1, which is the range 65536 to 131071. 65535
// gives 0 and 131072 gives 2, so both are refused. A leading space and plus sign are accepted, and
// 70000 lies in the range. Negative numbers, empty text, words and a number too large for 64 bits
// are not cloud.
INSTANTIATE_TEST_SUITE_P(DataSources, CAnalysisCloudTest,
                         ::testing::Values(CloudCase{"65536", true}, CloudCase{"131071", true},
                                           CloudCase{" +70000", true}, CloudCase{"1", false},
                                           CloudCase{"65535", false}, CloudCase{"131072", false},
                                           CloudCase{"-65536", false}, CloudCase{"", false},
                                           CloudCase{"cloud", false},
                                           CloudCase{"99999999999999999999", false}));

TEST_F(CAnalysisDataDaoTest, UpgradeRebuildsKeepingEveryRowInOrder) {
    {
        CAnalysisDataDao dao(Db());
        EXPECT_EQ(dao.Upgrade(1, 0, {}), 0); // no table yet
        ASSERT_EQ(dao.CreateTable(), 1);
        // The names are added out of alphabetical order, so the final check can tell kept
        // insertion order from sorting.
        for (const char* name : {"c", "a", "b"})
            ASSERT_EQ(dao.AddAnaData(Analysis("1", name)), 1);
        EXPECT_EQ(dao.Upgrade(1, 1, {}), 1);
        EXPECT_EQ(dao.Upgrade(2, 1, {}), 1);
        // The CREATE text written by CreateTable contains tabs and the rebuilt one has none. A tab
        // here therefore proves that neither of the two calls above rebuilt the table.
        EXPECT_NE(SchemaOf(Db(), "AnalysisDataTable").find('\t'), std::string::npos);
        EXPECT_EQ(dao.Upgrade(1, 0, {}), 1);
    }
    EXPECT_EQ(
        SchemaOf(Db(), "AnalysisDataTable"),
        "CREATE TABLE AnalysisDataTable('DataSource' TEXT NOT NULL, 'AnalysisName' TEXT NOT NULL, "
        "'CreateDate' DATETIME NOT NULL, 'StartTimeExceptAbandon' TIME NOT NULL, 'DurationExceptAbandon' "
        "TIMESTAMP)");
    EXPECT_EQ(Query(Db(), "SELECT AnalysisName FROM AnalysisDataTable"),
              (std::vector<std::string>{"c", "a", "b"}));
}

TEST_F(CAnalysisDataDaoTest, FailedRebuildRollsBackWithoutBackupTable) {
    // An old table that allowed a NULL DataSource.
    Exec(Db(),
         "CREATE TABLE AnalysisDataTable (DataSource TEXT, AnalysisName TEXT, CreateDate DATETIME, "
         "StartTimeExceptAbandon TIME, DurationExceptAbandon TIMESTAMP);"
         "INSERT INTO AnalysisDataTable VALUES ('1', 'ok', '2024-01-01 00:00:00', '2024-01-01 00:00:00', '');"
         "INSERT INTO AnalysisDataTable VALUES (NULL, 'bad', '2024-01-01 00:00:00', '2024-01-01 00:00:00', "
         "'');");
    const std::string oldSchema = SchemaOf(Db(), "AnalysisDataTable");
    CAnalysisDataDao dao(Db());
    // The rebuilt table demands a DataSource, so the row with NULL cannot be copied. The old
    // schema and both rows must then be back, with one error logged.
    EXPECT_EQ(dao.Upgrade(1, 0, {}), 0);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].file, "AnalysisDataDao");
    EXPECT_EQ(SchemaOf(Db(), "AnalysisDataTable"), oldSchema);
    EXPECT_EQ(Query(Db(), "SELECT AnalysisName FROM AnalysisDataTable"),
              (std::vector<std::string>{"ok", "bad"}));
    // No backup table is left behind on the connection: a repaired table rebuilds at once.
    Exec(Db(), "UPDATE AnalysisDataTable SET DataSource = '2' WHERE DataSource IS NULL");
    EXPECT_EQ(dao.Upgrade(1, 0, {}), 1);
    // sqlite_master does not list temporary tables, so this finds a permanent leftover; a
    // temporary one could only show through the retry above.
    EXPECT_EQ(Query(Db(), "SELECT count(*) FROM sqlite_master WHERE name LIKE '%backup%'"),
              std::vector<std::string>{"0"});
    EXPECT_EQ(Query(Db(), "SELECT DataSource FROM AnalysisDataTable"), (std::vector<std::string>{"1", "2"}));
}

} // namespace
