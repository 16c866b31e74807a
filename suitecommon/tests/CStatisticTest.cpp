/*
 * Checks the statistics used for summary values, first on plain numbers and then on ventilator
 * pressure. A series holds either single values or values with a duration as weight, and gives
 * average, extremes, median and percentiles. The pressure tests store settings snapshots in a
 * temporary database and query an interval, where each setting counts for as long as it was in
 * force. Empty series and missing sources give zero.
 */
#include "suitecommon/CQELStatistic.h"
#include "suitecommon/CVtltStatistic.h"

#include "studystore/CVtltSysSetupDao.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace QEL::VY7::Common;
using QEL::VY7::Entity::StudyDateTime;
namespace fs = std::filesystem;

TEST(CQELStatisticTest, PlainSeriesFollowsTheWorkedExample) {
    CQELStatistic<std::uint16_t> series;
    // Sorted, these are 94, 95, 96, 97. The average 95.5 is cut to 95 by the cast, and the median
    // is the lower middle value, not a mean of two. A fraction of 2.0 gives the maximum.
    const std::uint16_t values[] = {97, 95, 96, 94};
    series.Add(values, 4);
    EXPECT_EQ(static_cast<int>(series.GetAvg()), 95);
    EXPECT_EQ(series.GetMin(), 94);
    EXPECT_EQ(series.GetMax(), 97);
    EXPECT_EQ(series.GetMedian(), 95);
    EXPECT_EQ(series.GetPercent(0.5), 95);
    EXPECT_EQ(series.GetPercent(0.0), 94);
    EXPECT_EQ(series.GetPercent(2.0), 97);
}

TEST(CQELStatisticTest, WeightedSeriesAndMedianOrderDoesNotMatter) {
    CQELStatistic<std::uint16_t> first;
    CQELStatistic<std::uint16_t> second;
    for (auto* s : {&first, &second}) {
        s->AddWeighted(8, 1800);
        s->AddWeighted(6, 1800);
        // A plain value after weighted ones is ignored, so the maximum stays 8.
        s->Add(99); // the form is fixed by the first values
    }
    const int medianFirst = first.GetMedian();
    // Asking for the average first must not change the median. With equal weights, 6 already
    // covers half of the total, so it is the median.
    second.GetAvg();
    EXPECT_EQ(medianFirst, second.GetMedian());
    EXPECT_EQ(medianFirst, 6);
    EXPECT_DOUBLE_EQ(first.GetAvg(), 7.0);
    EXPECT_EQ(first.GetMax(), 8);
    EXPECT_EQ(first.GetPercent(0.9), 8);
}

TEST(CQELStatisticTest, EmptySeriesGivesZero) {
    CQELStatistic<std::uint16_t> series;
    EXPECT_EQ(series.GetAvg(), 0.0);
    EXPECT_EQ(series.GetMedian(), 0);
    EXPECT_EQ(series.GetPercent(0.5), 0);
}

class CVtltStatisticTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_db = fs::path(::testing::TempDir()) / ("vtlt-" + std::to_string(::getpid()));
        fs::remove(m_db);
    }
    void TearDown() override { fs::remove(m_db); }
    void AddSnapshot(int pressure, int hour, int minute) {
        QEL::VY7::DAL::CVtltSysSetupDao dao(m_db);
        // Runs for every snapshot, so creating the table must also succeed when it already exists.
        ASSERT_EQ(dao.CreateTable(), 1);
        QEL::VY7::Entity::VtltSetup setup;
        setup.Press_Treat = static_cast<decltype(setup.Press_Treat)>(pressure);
        ASSERT_EQ(
            dao.AddOneSysSetup(setup, 0, 0, 1, StudyDateTime::FromParts(2024, 1, 31, hour, minute, 0), 1), 1);
    }
    // OLE date of 2024-01-31 at a time of day.
    static double At(int hour, int minute) { return 45322.0 + (hour * 60 + minute) / 1440.0; }

    fs::path m_db;
};

TEST_F(CVtltStatisticTest, PressureWeightsEachSettingByItsTimeInTheInterval) {
    AddSnapshot(6, 22, 0);
    AddSnapshot(8, 23, 0);
    // Pressure 6 counts from 22:30 to 23:00 and 8 from 23:00 to 23:30, so equal halves average 7.
    // The time 22:30 is 1350 of 1440 minutes, day fraction 0.9375.
    CVtltStatistic statistic(nullptr, m_db, At(22, 30), At(23, 30));
    EXPECT_EQ(statistic.GetPressAvg(), 7);
    EXPECT_EQ(statistic.GetPressMedian(), 6);
    EXPECT_EQ(statistic.GetPressMin(), 6);
    EXPECT_EQ(statistic.GetPressMax(), 8);
}

TEST_F(CVtltStatisticTest, SingleSnapshotBeforeTheIntervalCoversItAll) {
    // The setting made an hour earlier is still in force when the interval begins.
    AddSnapshot(9, 21, 0);
    CVtltStatistic statistic(nullptr, m_db, At(22, 0), At(23, 0));
    EXPECT_EQ(statistic.GetPressAvg(), 9);
    EXPECT_EQ(statistic.GetPressPercent(0.95), 9);
}

TEST_F(CVtltStatisticTest, MissingSourcesGiveZeroAndCreateNothing) {
    CVtltStatistic statistic(nullptr, m_db, At(22, 0), At(23, 0));
    EXPECT_EQ(statistic.GetPressAvg(), 0);
    EXPECT_EQ(statistic.GetPressMax(), 0);
    EXPECT_EQ(statistic.GetLeakAvg(), 0);
    EXPECT_EQ(statistic.GetSpO2Min(), 0);
    // Querying must not create the database file as a side effect of opening it.
    EXPECT_FALSE(fs::exists(m_db));
}
