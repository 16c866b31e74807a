/*
 * Checks that creating the ECG rule table also inserts one default row, and that an update changes
 * the event criteria but leaves the stored filter settings alone. The final read through the
 * vector overload confirms the same from the DAO's side.
 */
#include "studystore/CRuleEcgEventDao.h"
#include "studystore/tests/CDatabaseTestFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fs = std::filesystem;
using QEL::VY7::DAL::CRuleEcgEventDao;
using QEL::VY7::Entity::RuleEcgEvent;

namespace {

using CRuleEcgEventDaoTest = CDatabaseTestFixture;

TEST_F(CRuleEcgEventDaoTest, DefaultRowAndUpdateOfTheCriteriaOnly) {
    const fs::path db = DbPath("SysDB");
    CRuleEcgEventDao dao(db);
    ASSERT_EQ(dao.CreateTable(), 1);
    RuleEcgEvent rule;
    ASSERT_EQ(dao.GetAllInfo(rule), 1);
    EXPECT_EQ(rule.LL_RALowPassFilterFre, 35.0);
    EXPECT_EQ(rule.LA_RANotchFilterOpenFlag, 1);
    EXPECT_EQ(rule.Bradycardia, 40);
    EXPECT_EQ(rule.HeartRate, 100);

    // These two filter fields are changed only to show that UpdateInfo ignores them: the stored
    // row still starts with 0|35|1|0|35|1, and just the last six columns take the new values.
    rule.LL_RAHighPassFilterFre = 5;
    rule.LA_RANotchFilterOpenFlag = 0;
    rule.Bradycardia = 50;
    rule.Tachycardia = 110;
    rule.HeartPause = 4;
    rule.InsistBeat = 6;
    rule.WaveWidth = 130;
    rule.HeartRate = 120;
    ASSERT_EQ(dao.UpdateInfo(rule), 1);
    EXPECT_EQ(Query(db, "SELECT * FROM RuleECGTable"),
              std::vector<std::string>{"0|35|1|0|35|1|50|110|4|6|130|120"});
    std::vector<RuleEcgEvent> all;
    ASSERT_EQ(dao.GetAllInfo(all), 1);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].LL_RAHighPassFilterFre, 0.0);
}

} // namespace
