/*
 * Tests the sleep stage tables from two sides. Four set-specific DAOs, AASM and NoEEG for each of
 * two tables, create a table and fill it with default rows; two generic DAOs read and update
 * whatever set the file holds but create nothing. Tests of the generic classes therefore first run
 * a set-specific CreateTable on the same file.
 */
#include "studystore/CAASMSleepStageDefineDao.h"
#include "studystore/CAASMSleepStageInfoDao.h"
#include "studystore/CNoEEGSleepStageDefineDao.h"
#include "studystore/CNoEEGSleepStageInfoDao.h"
#include "studystore/CSleepStageDefineDao.h"
#include "studystore/CSleepStageInfoDao.h"
#include "studystore/tests/CDatabaseTestFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace QEL::VY7::DAL;
using QEL::VY7::Entity::SleepStageInfo;

namespace {

// Describes one default set: how to create it, which table it lands in, and its rows in insertion
// order with the columns joined by a bar.
struct SetCase {
    const char* name;
    // The four DAO classes are different types, so each is wrapped in a function of the same
    // signature and one test body can serve them all.
    std::function<int(const fs::path&)> create;
    const char* table;
    std::vector<std::string> rows;
};

// Rows of the define table end in two more columns than rows of the type table, the display order
// and the baseline flag. In the AASM set BASE ends in 5|1: fifth in order, and the baseline. The
// type sets have no BASE row.
std::vector<SetCase> SetCases() {
    return {
        {"AASMDefine",
         [](const fs::path& p) { return CAASMSleepStageDefineDao(p).CreateTable(); },
         "SleepStageDefineTable",
         {"SleepStage|2|N3|8|N3|0|32768|3|0|1|0", "SleepStage|2|N2|7|N2|0|16776960|2|0|2|0",
          "SleepStage|2|N1|6|N1|0|8388608|1|0|3|0", "SleepStage|2|R|4|R|0|65535|5|0|4|0",
          "SleepStage|2|BASE|3|B|0|0|7|0|5|1", "SleepStage|2|W|2|W|0|255|0|0|6|0",
          "SleepStage|2|?|1|?|0|8388736|6|0|7|0"}},
        {"NoEEGDefine",
         [](const fs::path& p) { return CNoEEGSleepStageDefineDao(p).CreateTable(); },
         "SleepStageDefineTable",
         {"SleepStage|2|S|4|S|0|16711680|7|0|1|0", "SleepStage|2|BASE|3|B|0|0|7|0|2|1",
          "SleepStage|2|W|2|W|0|255|0|0|3|0", "SleepStage|2|?|1|?|0|8388736|6|0|4|0"}},
        {"AASMTypes",
         [](const fs::path& p) { return CAASMSleepStageInfoDao(p).CreateTable(); },
         "SleepStageTypeTable",
         {"SleepStage|2|N3|8|N3|0|32768|3|0", "SleepStage|2|N2|7|N2|0|16776960|2|0",
          "SleepStage|2|N1|6|N1|0|8388608|1|0", "SleepStage|2|W|2|W|0|255|0|0",
          "SleepStage|2|R|4|R|0|65535|5|0", "SleepStage|2|?|1|?|0|8388736|6|0"}},
        {"NoEEGTypes",
         [](const fs::path& p) { return CNoEEGSleepStageInfoDao(p).CreateTable(); },
         "SleepStageTypeTable",
         {"SleepStage|2|S|4|S|0|16711680|7|0", "SleepStage|2|W|2|W|0|255|0|0",
          "SleepStage|2|?|1|?|0|8388736|6|0"}},
    };
}

class CSleepStageInfoDaoTest : public CDatabaseTestFixture {};

class CSleepStageSetTest : public CSleepStageInfoDaoTest, public ::testing::WithParamInterface<SetCase> {};

TEST_P(CSleepStageSetTest, HoldsExactlyTheSetsDefaultRows) {
    const fs::path db = DbPath("db");
    ASSERT_EQ(GetParam().create(db), 1);
    // Sorting by rowid gives the order of insertion, so a default row in the wrong place fails as
    // well as a wrong value.
    EXPECT_EQ(Query(db, std::string("SELECT * FROM ") + GetParam().table + " ORDER BY rowid"),
              GetParam().rows);
    // The shortcut key is stored as text.
    EXPECT_EQ(Query(db, std::string("SELECT DISTINCT typeof(SleepType_SubtypeShortCutKey) FROM ") +
                            GetParam().table),
              std::vector<std::string>{"text"});
    // Running the same creation again must report 0 and record one error.
    EXPECT_EQ(GetParam().create(db), 0);
    EXPECT_EQ(Errors().size(), 1u);
}

// The case name becomes part of the test name, so it may contain only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Sets, CSleepStageSetTest, ::testing::ValuesIn(SetCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CSleepStageInfoDaoTest, AasmDefineTableReadsInHypnogramOrderWithItsBaseline) {
    const fs::path db = DbPath("PersonalDB");
    // The temporary DAO only prepares the file; the generic one opened next works on the table it
    // left behind.
    ASSERT_EQ(CAASMSleepStageDefineDao(db).CreateTable(), 1);
    CSleepStageDefineDao dao(db);
    std::vector<SleepStageInfo> stages;
    ASSERT_EQ(dao.GetAllStageInfo(stages), 1);
    std::vector<std::string> names;
    for (const auto& s : stages)
        names.push_back(s.SleepType_Subtype);
    // The order matches ShowOrder 1 to 7, with BASE at index 4 and therefore ShowOrder 5.
    EXPECT_EQ(names, (std::vector<std::string>{"N3", "N2", "N1", "R", "BASE", "W", "?"}));
    EXPECT_EQ(stages[4].IsBaseline, 1);
    EXPECT_EQ(stages[4].ShowOrder, 5);
    EXPECT_EQ(stages[0].SleepType_SubtypeShortCutKey, "3");

    // A full copy of the N1 row is edited, so the expected row shows which fields the update
    // writes: label, colour and shortcut key change, while the display order stays 3.
    SleepStageInfo n1 = stages[2];
    n1.SleepType_SubtypeLabel = "Stage 1";
    n1.SleepType_SubtypeColor = 123;
    n1.SleepType_SubtypeShortCutKey = "9";
    n1.ShowOrder = 99; // not written
    ASSERT_EQ(dao.UpdateStageInfo(n1), 1);
    EXPECT_EQ(Query(db, "SELECT * FROM SleepStageDefineTable WHERE SleepType_SubtypeLabel = 'Stage 1'"),
              std::vector<std::string>{"SleepStage|2|N1|6|Stage 1|0|123|9|0|3|0"});
    // No stage has the number 55. The update still returns 1 and must not add an eighth row.
    SleepStageInfo nobody;
    nobody.SleepType_SubtypeNumber = 55;
    EXPECT_EQ(dao.UpdateStageInfo(nobody), 1);
    EXPECT_EQ(Query(db, "SELECT COUNT(*) FROM SleepStageDefineTable"), std::vector<std::string>{"7"});
}

TEST_F(CSleepStageInfoDaoTest, StageTypesHaveNoBaselineAndUpdateAsOneBatch) {
    const fs::path db = DbPath("SingleAnalysis");
    ASSERT_EQ(CAASMSleepStageInfoDao(db).CreateTable(), 1);
    CSleepStageInfoDao dao(db);
    std::vector<SleepStageInfo> stages;
    ASSERT_EQ(dao.GetAllStageInfo(stages), 1);
    ASSERT_EQ(stages.size(), 6u);
    // The type table has no columns for these two fields, so they must come back as 0.
    for (const auto& s : stages) {
        EXPECT_EQ(s.IsBaseline, 0);
        EXPECT_EQ(s.ShowOrder, 0);
    }
    // Index 0 is N3, number 8, and index 3 is W, number 2. All six rows go back in one call, and
    // each must receive its own values: N3 keeps key 3 and W keeps its label.
    stages[0].SleepType_SubtypeLabel = "Deep";
    stages[3].SleepType_SubtypeShortCutKey = "8";
    ASSERT_EQ(dao.UpdateStageInfo(stages), 1);
    EXPECT_EQ(Query(db,
                    "SELECT SleepType_SubtypeLabel, SleepType_SubtypeShortCutKey FROM SleepStageTypeTable "
                    "WHERE SleepType_SubtypeNumber IN (8, 2) ORDER BY rowid"),
              (std::vector<std::string>{"Deep|3", "W|8"}));
}

// CreateTable on a generic class returns 1 without creating a table, so its result does not prove
// that there is one. Use a set-specific class where the table is needed.
TEST_F(CSleepStageInfoDaoTest, GenericClassesCreateNothing) {
    const fs::path db = DbPath("db");
    CSleepStageDefineDao define(db);
    CSleepStageInfoDao types(db);
    EXPECT_EQ(define.CreateTable(), 1);
    EXPECT_EQ(types.CreateTable(), 1);
    EXPECT_EQ(define.IsTableExist(define.GetTableName()), 0);
    EXPECT_EQ(types.IsTableExist(types.GetTableName()), 0);
}

} // namespace
