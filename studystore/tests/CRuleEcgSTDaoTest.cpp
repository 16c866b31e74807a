/*
 * Covers the ST rule table, which gets a default row on creation. Reading takes the first row,
 * while an update overwrites every row, and negative sample offsets must survive the round trip.
 */
#include "studystore/CRuleEcgSTDao.h"
#include "studystore/tests/CDatabaseTestFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fs = std::filesystem;
using QEL::VY7::DAL::CRuleEcgSTDao;
using QEL::VY7::Entity::RuleEcgST;

namespace {

using CRuleEcgSTDaoTest = CDatabaseTestFixture;

TEST_F(CRuleEcgSTDaoTest, DefaultRowFirstRowWinsAndNegativePoints) {
    const fs::path db = DbPath("SingleAnalysis");
    CRuleEcgSTDao dao(db);
    ASSERT_EQ(dao.CreateTable(), 1);
    RuleEcgST rule;
    ASSERT_EQ(dao.GetRuleEcgST(rule), 1);
    EXPECT_EQ(rule.QRS_Num, 8);
    EXPECT_EQ(rule.ST_I, -75);
    EXPECT_EQ(rule.ST_K, 171);

    // A second row shows which one the reader picks: QRS_Num stays 8 and does not become 1.
    Exec(db, "INSERT INTO RuleEcgSTTable VALUES (1, 2, 3, 4, 5)");
    ASSERT_EQ(dao.GetRuleEcgST(rule), 1);
    EXPECT_EQ(rule.QRS_Num, 8);

    ASSERT_EQ(dao.UpdateEcgST({10, -500, -1, 0, 500}), 1);
    EXPECT_EQ(Query(db, "SELECT * FROM RuleEcgSTTable"),
              (std::vector<std::string>{"10|-500|-1|0|500", "10|-500|-1|0|500"}));
    ASSERT_EQ(dao.GetRuleEcgST(rule), 1);
    EXPECT_EQ(rule.ST_I, -500);
}

TEST_F(CRuleEcgSTDaoTest, EmptyTableReadsNothing) {
    const fs::path db = DbPath("SingleAnalysis");
    CRuleEcgSTDao dao(db);
    ASSERT_EQ(dao.CreateTable(), 1);
    Exec(db, "DELETE FROM RuleEcgSTTable");
    RuleEcgST rule{1, 2, 3, 4, 5};
    // Here an empty table gives 0, and the caller's values stay as they were.
    EXPECT_EQ(dao.GetRuleEcgST(rule), 0);
    EXPECT_EQ(rule.ST_K, 5);
}

} // namespace
