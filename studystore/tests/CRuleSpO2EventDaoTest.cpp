/*
 * Covers the oxygen desaturation rule table: the default row inserted once on creation, an update
 * that reaches every row, and an upgrade that either replaces the rows completely or leaves them
 * alone.
 */
#include "studystore/CRuleSpO2EventDao.h"
#include "studystore/tests/CDatabaseTestFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fs = std::filesystem;
using QEL::VY7::DAL::CRuleSpO2EventDao;
using QEL::VY7::Entity::RuleSpO2;

namespace {

using CRuleSpO2EventDaoTest = CDatabaseTestFixture;

TEST_F(CRuleSpO2EventDaoTest, DefaultRowOnceAndUpdateOfEveryRow) {
    const fs::path db = DbPath("SysDB");
    CRuleSpO2EventDao dao(db);
    ASSERT_EQ(dao.CreateTable(), 1);
    // Creating an existing table fails and records one error, so a second default row is not
    // added.
    EXPECT_EQ(dao.CreateTable(), 0);
    EXPECT_EQ(Errors().size(), 1u);
    RuleSpO2 rule;
    ASSERT_EQ(dao.GetAllInfo(rule), 1);
    EXPECT_EQ(rule.MaxODSecond, 180);
    EXPECT_EQ(rule.MinODSecond, 5);
    EXPECT_EQ(rule.ODPercent, 4);

    Exec(db, "INSERT INTO RuleSpo2Table VALUES (1, 1, 1)");
    ASSERT_EQ(dao.UpdateInfo({120, 10, 3}), 1);
    EXPECT_EQ(Query(db, "SELECT * FROM RuleSpo2Table"), (std::vector<std::string>{"120|10|3", "120|10|3"}));
    std::vector<RuleSpO2> all;
    ASSERT_EQ(dao.GetAllInfo(all), 1);
    EXPECT_EQ(all.size(), 2u);
}

TEST_F(CRuleSpO2EventDaoTest, FailedUpgradeKeepsTheDefaultRow) {
    const fs::path old = DbPath("old.db");
    Exec(old, "CREATE TABLE Other (x);");
    const fs::path db = DbPath("SingleAnalysis");
    CRuleSpO2EventDao dao(db);
    ASSERT_EQ(dao.CreateTable(), 1);
    // The source lacks the table, so the upgrade fails; the default row must still be there, or
    // the study would be left without a rule.
    EXPECT_EQ(dao.Upgrade(1, 0, old), 0);
    EXPECT_EQ(Query(db, "SELECT * FROM RuleSpo2Table"), std::vector<std::string>{"180|5|4"});

    // The source columns are named a, b and c, so the copy must not depend on their names.
    Exec(old, "CREATE TABLE RuleSpo2Table (a, b, c); INSERT INTO RuleSpo2Table VALUES (90, 8, 3);");
    EXPECT_EQ(dao.Upgrade(1, 0, old), 1);
    EXPECT_EQ(Query(db, "SELECT * FROM RuleSpo2Table"), std::vector<std::string>{"90|8|3"});
}

} // namespace
