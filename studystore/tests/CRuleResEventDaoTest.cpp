/*
 * Checks the respiration rule table, whose default row holds four filter groups followed by five
 * event criteria. An update may change only the criteria.
 */
#include "studystore/CRuleResEventDao.h"
#include "studystore/tests/CDatabaseTestFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fs = std::filesystem;
using QEL::VY7::DAL::CRuleResEventDao;
using QEL::VY7::Entity::RuleRes;

namespace {

using CRuleResEventDaoTest = CDatabaseTestFixture;

TEST_F(CRuleResEventDaoTest, DefaultRowAndUpdateOfTheCriteriaOnly) {
    const fs::path db = DbPath("SingleAnalysis");
    CRuleResEventDao dao(db);
    ASSERT_EQ(dao.CreateTable(), 1);
    // The raw row is compared before the DAO reads it, which pins the column order as well as the
    // defaults: 0|35|1 four times, then 70|10|10|150|1.
    EXPECT_EQ(Query(db, "SELECT * FROM RuleRespirationTable"),
              std::vector<std::string>{"0|35|1|0|35|1|0|35|1|0|35|1|70|10|10|150|1"});
    RuleRes rule;
    ASSERT_EQ(dao.GetAllInfo(rule), 1);
    EXPECT_EQ(rule.FlowLowPassFilterFre, 35.0);
    EXPECT_EQ(rule.AbdomenNotchFilterOpenFlag, 1);
    EXPECT_EQ(rule.MinTime, 10);
    EXPECT_EQ(rule.MaxTime, 150);

    // The 12 and the 3 are filter values and must be dropped by the update.
    rule.FlowLowPassFilterFre = 12;
    rule.ChestHighPassFilterFre = 3;
    rule.HYPDropThresh = 50;
    rule.APNDropThresh = 20;
    rule.MinTime = 20;
    rule.MaxTime = 120;
    rule.IncludeSPO2Flag = 0;
    ASSERT_EQ(dao.UpdateInfo(rule), 1);
    EXPECT_EQ(Query(db, "SELECT * FROM RuleRespirationTable"),
              std::vector<std::string>{"0|35|1|0|35|1|0|35|1|0|35|1|50|20|20|120|0"});
}

} // namespace
