/*
 * Checks the workspace table class against a SysDB file: the rows CreateTable puts in, lookup by
 * model name, insertion, and what comes back when a statement fails. The fixture opens the file
 * and creates the table first, so each test starts from the same seven rows. Contents are checked
 * through the class and also through the fixture's Query with plain SQL, so a fault in the class's
 * reading cannot hide one in its writing. The calls answer 1 for success and 0 for failure.
 */
#include "studystore/CWorkspaceSUMDao.h"
#include "studystore/tests/CDatabaseTestFixture.h"

#include "foundation/devicemodels/DeviceModels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fs = std::filesystem;
using QEL::VY7::DAL::CWorkspaceSUMDao;
using QEL::VY7::Entity::WorkspaceSum;

namespace {

class CWorkspaceSUMDaoTest : public CDatabaseTestFixture {
protected:
    void SetUp() override {
        CDatabaseTestFixture::SetUp();
        m_sys = DbPath("SysDB");
        // A fatal assertion in SetUp makes GoogleTest skip the test body, so no test runs on a
        // table that was not made.
        ASSERT_EQ(m_dao.Open(m_sys), 1);
        ASSERT_EQ(m_dao.CreateTable(), 1);
    }
    fs::path m_sys;
    CWorkspaceSUMDao m_dao;
};

TEST_F(CWorkspaceSUMDaoTest, HoldsOneDefaultWorkspacePerModel) {
    EXPECT_STREQ(m_dao.GetTableName(), "WorkspaceDataTable");
    const std::vector<std::string> expected = {
        "1|DefaultWorkspace|J8ProWorkspacePropertyTableDefault|30|16777215|1|J8 Pro",
        "2|DefaultWorkspace|J8EliteWorkspacePropertyTableDefault|30|16777215|1|J8 Elite",
        "3|DefaultWorkspace|J8PlusWorkspacePropertyTableDefault|30|16777215|1|J8 Plus",
        "4|DefaultWorkspace|J8WorkspacePropertyTableDefault|30|16777215|1|J8",
        "5|DefaultWorkspace|RQ600AWorkspacePropertyTableDefault|30|16777215|1|RQ-600A",
        "6|DefaultWorkspace|RQ600BWorkspacePropertyTableDefault|30|16777215|1|RQ-600B",
        "7|DefaultWorkspace|RQ1000CWorkspacePropertyTableDefault|30|16777215|1|RQ-1000C",
    };
    EXPECT_EQ(Query(m_sys, "SELECT * FROM WorkspaceDataTable"), expected);

    // Each row's model is found by the name the device catalogue gives its code.
    const unsigned int codes[] = {kDeviceJ8Pro,  kDeviceJ8Elite, kDeviceJ8Plus, kDeviceJ8,
                                  kDeviceRQ600A, kDeviceRQ600B,  kDeviceRQ1000C};
    // The codes stand in the order of the ids, so index i belongs to id i + 1: index 4 is
    // kDeviceRQ600A, whose row has id 5.
    for (int i = 0; i < 7; ++i) {
        std::vector<WorkspaceSum> found;
        ASSERT_EQ(m_dao.GetWorkspaceInfo(found, GetDeviceName(codes[i])), 1);
        ASSERT_EQ(found.size(), 1u) << GetDeviceName(codes[i]);
        EXPECT_EQ(found[0].WorkspaceID, i + 1);
    }
    // With the table already there the second call answers 0, and the count proves that the
    // default rows were not added twice.
    EXPECT_EQ(m_dao.CreateTable(), 0);
    EXPECT_EQ(Query(m_sys, "SELECT COUNT(*) FROM WorkspaceDataTable"), std::vector<std::string>{"7"});
}

TEST_F(CWorkspaceSUMDaoTest, GetWorkspaceInfoAppendsTheModelsWorkspaces) {
    // One blank entry is put in beforehand so that appending can be told from replacing: the size
    // goes from 1 to 2 and the row read is out[1].
    std::vector<WorkspaceSum> out(1);
    ASSERT_EQ(m_dao.GetWorkspaceInfo(out, "J8 Pro"), 1);
    ASSERT_EQ(out.size(), 2u);
    const WorkspaceSum& w = out[1];
    EXPECT_EQ(w.WorkspaceID, 1);
    EXPECT_EQ(w.WorkspaceName, "DefaultWorkspace");
    EXPECT_EQ(w.WorkspacePropertyTableName, "J8ProWorkspacePropertyTableDefault");
    EXPECT_EQ(w.WorkspaceWidth, 30);
    EXPECT_EQ(w.WorkspaceBackground, 16777215);
    EXPECT_EQ(w.WorkspaceOpenVoltmeter, 1);
    EXPECT_EQ(w.WorkspaceDeviceModel, "J8 Pro");

    // This has to be a copy: w refers into out, which is cleared below.
    WorkspaceSum mine = w;
    mine.WorkspaceID = 8;
    // The apostrophe would end a quoted SQL literal, so getting the name back unchanged shows it
    // was passed as a value.
    mine.WorkspaceName = "Night's view";
    mine.WorkspacePropertyTableName = "J8ProWorkspacePropertyTable8";
    ASSERT_EQ(m_dao.AddWorkspaceInfo(mine), 1);
    out.clear();
    ASSERT_EQ(m_dao.GetWorkspaceInfo(out, "J8 Pro"), 1);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].WorkspaceName, "Night's view");
    EXPECT_TRUE(Errors().empty());
}

TEST_F(CWorkspaceSUMDaoTest, ModelNameIsAValueNeverSql) {
    std::vector<WorkspaceSum> out;
    // The old form with quotes, and an injection attempt, match no model.
    for (const char* name : {"'J8 Pro'", "J8' OR '1'='1", "x'); DROP TABLE WorkspaceDataTable; --", ""}) {
        // Finding nothing is a success, 1 with an empty list; a query that fails gives 0, as the
        // dropped table below shows.
        EXPECT_EQ(m_dao.GetWorkspaceInfo(out, name), 1) << name;
        EXPECT_TRUE(out.empty()) << name;
    }
    EXPECT_EQ(Query(m_sys, "SELECT COUNT(*) FROM WorkspaceDataTable"), std::vector<std::string>{"7"});
}

TEST_F(CWorkspaceSUMDaoTest, AddingATakenIdFailsAndKeepsTheList) {
    WorkspaceSum taken;
    taken.WorkspaceID = 1;
    taken.WorkspaceName = "clash";
    // Id 1 belongs to the J8 Pro default row, so the insert is refused, with one entry in the
    // error log.
    EXPECT_EQ(m_dao.AddWorkspaceInfo(taken), 0);
    EXPECT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Query(m_sys, "SELECT COUNT(*) FROM WorkspaceDataTable"), std::vector<std::string>{"7"});

    std::vector<WorkspaceSum> out;
    // The table is dropped behind the open object, so its next query fails inside SQLite and must
    // leave the list empty.
    Exec(m_sys, "DROP TABLE WorkspaceDataTable;");
    EXPECT_EQ(m_dao.GetWorkspaceInfo(out, "J8"), 0);
    EXPECT_TRUE(out.empty());
}

} // namespace
