/*
 * Checks the snore rule table: its default row, and how an update turns floating-point filter
 * frequencies into the integers it stores. Unlike the ECG, leg movement and respiration updates,
 * this one does write the filter columns.
 */
#include "studystore/CRuleSnoreEventDao.h"
#include "studystore/tests/CDatabaseTestFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fs = std::filesystem;
using QEL::VY7::DAL::CRuleSnoreEventDao;
using QEL::VY7::Entity::RuleSnore;

namespace {

using CRuleSnoreEventDaoTest = CDatabaseTestFixture;

TEST_F(CRuleSnoreEventDaoTest, DefaultRowAndFiltersStoredAsWholeHz) {
    const fs::path db = DbPath("SingleAnalysis");
    CRuleSnoreEventDao dao(db);
    ASSERT_EQ(dao.CreateTable(), 1);
    RuleSnore rule;
    ASSERT_EQ(dao.GetAllInfo(rule), 1);
    EXPECT_EQ(rule.HighPassFilterFre, 0.0);
    EXPECT_EQ(rule.LowPassFilterFre, 35.0);
    EXPECT_EQ(rule.NotchFilterOpenFlag, 1);
    EXPECT_EQ(rule.Sensibility, 50);
    EXPECT_EQ(rule.MaxVlaue, 3500);
    EXPECT_EQ(rule.MinVlaue, 2000);

    // The 0.5 Hz cut-off is stored as 0, as stored files expect.
    ASSERT_EQ(dao.UpdateInfo({0.5, 99.9, 0, 70, 3000, 1500}), 1);
    // The fraction is cut off, not rounded: 99.9 becomes 99.
    EXPECT_EQ(Query(db, "SELECT * FROM RuleSnoreTable"), std::vector<std::string>{"0|99|0|70|3000|1500"});
    // Doubles out of the int range do not overflow.
    ASSERT_EQ(dao.UpdateInfo({-1e30, 1e30, 0, 70, 3000, 1500}), 1);
    // Values beyond the range are clamped to the nearest int limit, since converting such a double
    // directly to int is undefined behaviour in C++.
    EXPECT_EQ(Query(db, "SELECT HighPassFilterFre, LowPassFilterFre FROM RuleSnoreTable"),
              std::vector<std::string>{"-2147483648|2147483647"});
}

} // namespace
