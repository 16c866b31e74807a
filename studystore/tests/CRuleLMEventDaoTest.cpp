/*
 * Checks the leg movement rule table: creation inserts one default row, and an update rewrites the
 * movement criteria but not the filter columns.
 */
#include "studystore/CRuleLMEventDao.h"
#include "studystore/tests/CDatabaseTestFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fs = std::filesystem;
using QEL::VY7::DAL::CRuleLMEventDao;
using QEL::VY7::Entity::RuleLM;

namespace {

using CRuleLMEventDaoTest = CDatabaseTestFixture;

TEST_F(CRuleLMEventDaoTest, DefaultRowAndUpdateOfTheCriteriaOnly) {
    const fs::path db = DbPath("SingleAnalysis");
    CRuleLMEventDao dao(db);
    ASSERT_EQ(dao.CreateTable(), 1);
    RuleLM rule;
    ASSERT_EQ(dao.GetAllInfo(rule), 1);
    EXPECT_EQ(rule.RightMovementLowPassFilterFre, 35.0);
    EXPECT_EQ(rule.Sensibility, 50);
    EXPECT_EQ(rule.SingleMaxTime, 10000);
    EXPECT_EQ(rule.PLMSMaxTime, 90000);
    EXPECT_EQ(rule.PLMSMinNumber, 4);

    // This 10 must not reach the table. The stored row keeps 0|35|1 for both filter groups,
    // followed by the new criteria, from sensibility 60 to the minimum count of 5.
    rule.LeftMovementLowPassFilterFre = 10;
    rule.Sensibility = 60;
    rule.SingleMinTime = 1000;
    rule.SingleMaxTime = 9000;
    rule.PLMSMinTime = 6000;
    rule.PLMSMaxTime = 80000;
    rule.PLMSMinNumber = 5;
    ASSERT_EQ(dao.UpdateInfo(rule), 1);
    EXPECT_EQ(Query(db, "SELECT * FROM RuleLegMovementTable"),
              std::vector<std::string>{"0|35|1|0|35|1|60|1000|9000|6000|80000|5"});
}

} // namespace
