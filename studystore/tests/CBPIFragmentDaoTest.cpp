/*
 * Checks adding, updating and reading position runs through CBPIFragmentDao, with ID as the unique
 * key.
 */
#include "studystore/CBPIFragmentDao.h"
#include "studystore/tests/CDatabaseTestFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fs = std::filesystem;
using QEL::VY7::DAL::CBPIFragmentDao;
using QEL::VY7::Entity::BPIFragment;

namespace {

using CBPIFragmentDaoTest = CDatabaseTestFixture;

TEST_F(CBPIFragmentDaoTest, StoresRunsAndRefusesADuplicateId) {
    const fs::path db = DbPath("SingleAnalysis");
    CBPIFragmentDao dao(db);
    ASSERT_EQ(dao.CreateTable(), 1);
    // This element stays at out[0] throughout, because GetAllInfo appends: the later size of 3 is
    // this one plus two rows.
    std::vector<BPIFragment> out(1, BPIFragment{-1, -1, -1, -1});
    EXPECT_EQ(dao.GetAllInfo(out), 1);
    EXPECT_EQ(out.size(), 1u);

    EXPECT_EQ(dao.AddInfo({1, 2, 0, 60000}), 1);
    EXPECT_EQ(dao.AddInfo({2, 4, 60000, 120000}), 1);
    // ID 1 is already taken, so the insert fails and logs one error.
    EXPECT_EQ(dao.AddInfo({1, 3, 5, 6}), 0);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].file, "BPIFragmentDao");

    EXPECT_EQ(dao.UpdateInfo({2, 1, 60000, 90000}), 1);
    // No row has ID 9: the update succeeds without inserting, and the count stays 2.
    EXPECT_EQ(dao.UpdateInfo({9, 1, 1, 1}), 1);
    ASSERT_EQ(dao.GetAllInfo(out), 1);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1].PositionValue, 2);
    EXPECT_EQ(out[2].ID, 2);
    EXPECT_EQ(out[2].PositionValue, 1);
    EXPECT_EQ(out[2].EndTime, 90000);
    EXPECT_EQ(Query(db, "SELECT COUNT(*) FROM PositionFragmentTable"), std::vector<std::string>{"2"});
}

} // namespace
