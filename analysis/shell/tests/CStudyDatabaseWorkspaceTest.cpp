// Saved workspaces: names and values are bound, property table names are
// checked before they become identifiers.

#include "analysis/shell/CStudyDatabase.h"
#include "analysis/shell/CWorkspaceTableName.h"

#include "platform/log/testing/LogCapture.h"
#include "StudyFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace QEL::VY7::Analysis;

namespace {

// Sorting by ID puts a model's default workspace, which has a low ID, ahead of the saved ones; the
// tests rely on this when they index the result.
constexpr const char* kByModel =
    "SELECT * FROM WorkspaceDataTable WHERE WorkspaceDeviceModel = ?1 ORDER BY WorkspaceID ASC";

// Fixture for the workspace part of the accessor, which needs the system database alone. A
// workspace is a row in WorkspaceDataTable plus a property table of its own that the row names, so
// the tests look at both: rows through SQL by path, tables through the snapshots that Tables()
// takes.
class CStudyDatabaseWorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(m_db.OpenSystemDb(m_files.SysDb()), 1); }

    // Sorted by name, so that snapshots taken before and after a call can be compared directly.
    std::vector<std::string> Tables() const {
        return StudyFiles::Rows(m_files.SysDb(),
                                "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    }

    StudyFiles m_files;
    CStudyDatabase m_db;
};

ChannelInfoRow Channel(int index, const std::string& label, float sensitivity) {
    ChannelInfoRow c;
    c.WaveName = "C3-M2";
    c.WaveNumber = 770;
    c.WaveLabel = label;
    c.WaveIndex = index;
    c.Color = "255";
    c.Reversal = 1;
    c.Voltmeter = 0;
    c.Zoom = "2.5";
    c.LowPassFilterRecommend = "35";
    c.LowPassFrequencyCurrent = "30";
    c.HighPassFilterRecommend = "0.3";
    c.HighPassFrequencyCurrent = "0.5";
    c.NotchFilterFlagCurrent = true;
    c.ShowFlag = 1;
    c.WaveOrder = index;
    c.Sensitivity = sensitivity;
    return c;
}

} // namespace

// Blanks and hyphens of the model text are dropped, which leaves letters and digits that can stand
// in a table name; the ID at the end keeps the tables of one model apart.
TEST(CWorkspaceTableNameTest, GeneratedNamesFollowTheModelTextAndTheId) {
    EXPECT_EQ(CWorkspaceTableName::Build("J8 Pro", 8), "J8ProWorkspacePropertyTable8");
    EXPECT_EQ(CWorkspaceTableName::Build("RQ-600A", 12), "RQ600AWorkspacePropertyTable12");
}

// A table name can't be bound as a parameter, so these two checks decide what may be written into
// a statement. A generated name needs a prefix of letters and digits, the fixed middle part and
// digits up to the very end. A default name must also belong to a known model:
// MyWorkspacePropertyTableDefault has the right form and is still refused.
TEST(CWorkspaceTableNameTest, OnlyTheProgramsOwnNamesPassAsIdentifiers) {
    struct Case {
        const char* name;
        bool generated;
        bool modelDefault;
    };
    const Case cases[] = {
        {"J8ProWorkspacePropertyTable8", true, false},
        {"RQ1000CWorkspacePropertyTable123", true, false},
        {"J8ProWorkspacePropertyTableDefault", false, true},
        {"RQ600AWorkspacePropertyTableDefault", false, true},
        {"MyWorkspacePropertyTableDefault", false, false},
        {"PatientBasicInfo", false, false},
        {"WorkspacePropertyTable1", false, false},
        {"J8 ProWorkspacePropertyTable1", false, false},
        {"J8ProWorkspacePropertyTable", false, false},
        {"J8ProWorkspacePropertyTable1a", false, false},
        {"x\"; DROP TABLE PatientBasicInfo; --WorkspacePropertyTable1", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CWorkspaceTableName::IsGenerated(c.name), c.generated) << c.name;
        EXPECT_EQ(CWorkspaceTableName::IsModelDefault(c.name), c.modelDefault) << c.name;
    }
}

// The stored workspaces end at ID 7, so the next one gets 8. On an empty table the maximum is 0
// and numbering starts again at 1.
TEST_F(CStudyDatabaseWorkspaceTest, TheNextIdFollowsTheModelDefaultsAndAnEmptyTableGivesZero) {
    EXPECT_EQ(m_db.GetMaxWorkspaceId(), 7);
    StudyFiles::Exec(m_files.SysDb(), "DELETE FROM WorkspaceDataTable");
    EXPECT_EQ(m_db.GetMaxWorkspaceId(), 0);
}

TEST_F(CStudyDatabaseWorkspaceTest, ASavedWorkspaceReadsBackWithNamesTakenAsTheyAre) {
    // The table name contains the ID before the row exists, here 7 + 1 = 8. It agrees with the row
    // as long as no other workspace is inserted in between.
    const std::string table = CWorkspaceTableName::Build("J8 Pro", m_db.GetMaxWorkspaceId() + 1);
    ASSERT_EQ(m_db.CreateWorkspacePropertyTable(table), 1);
    // WorkspaceID is left unset; the 8 read back below is assigned when the row is stored.
    WorkspaceRow row;
    row.WorkspaceName = "O'Brien's night view";
    row.WorkspacePropertyTableName = table;
    row.WorkspaceWidth = 60;
    row.WorkspaceBackground = 0xFFFFFF;
    row.WorkspaceOpenVoltmeter = 1;
    row.WorkspaceDeviceModel = "J8 Pro";
    ASSERT_EQ(m_db.InsertWorkspace(row), 1);
    // The property table was created above, since these rows go into it. The first sensitivity has
    // more than three decimals to show the rounding: 1.23456 is stored as 1.235.
    ASSERT_EQ(m_db.InsertWorkspaceProperties(table, {Channel(1, "C3'", 1.23456f), Channel(2, "O2", 70.0f)}),
              1);

    std::vector<WorkspaceRow> rows;
    ASSERT_EQ(m_db.SelectWorkspaces(kByModel, {"J8 Pro"}, rows), 1);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].WorkspacePropertyTableName, "J8ProWorkspacePropertyTableDefault");
    EXPECT_EQ(rows[1].WorkspaceID, 8);
    EXPECT_EQ(rows[1].WorkspaceName, row.WorkspaceName);
    EXPECT_EQ(rows[1].WorkspaceWidth, 60);

    std::vector<WorkspacePropertyRow> properties;
    ASSERT_EQ(m_db.SelectWorkspaceProperties(table, properties), 1);
    ASSERT_EQ(properties.size(), 2u);
    EXPECT_EQ(properties[0].WaveLabel, "C3'");
    EXPECT_EQ(properties[0].WaveNumber, "770");
    EXPECT_EQ(properties[0].Color, "255");
    EXPECT_TRUE(properties[0].Reversal);
    EXPECT_TRUE(properties[0].NotchFilterFlagCurrent);
    EXPECT_EQ(properties[0].HighPassFilterRecommend, "0.3");
    // Stored as "%.3f" with a "." whatever the locale.
    EXPECT_EQ(StudyFiles::Rows(m_files.SysDb(), "SELECT Sensitivity FROM " + table + " WHERE WaveIndex = 1"),
              std::vector<std::string>{"1.235"});
    const auto schema =
        StudyFiles::Rows(m_files.SysDb(), "SELECT sql FROM sqlite_master WHERE name = '" + table + "'");
    ASSERT_EQ(schema.size(), 1u);
    // The declared types are pinned exactly as the schema spells them. SQLite gives a column
    // integer affinity when its declared type contains INT, which holds for both texts.
    EXPECT_NE(schema[0].find("'WaveNumber' INTERGER"), std::string::npos);
    EXPECT_NE(schema[0].find("'ShowFlag' INTEGET"), std::string::npos);

    std::vector<WorkspacePropertyRow> defaults;
    // A default table passes the check for reading, although CreateWorkspacePropertyTable refuses
    // the same name.
    EXPECT_EQ(m_db.SelectWorkspaceProperties("J8ProWorkspacePropertyTableDefault", defaults), 1);
    EXPECT_FALSE(defaults.empty());
}

// DeleteWorkspace finds its row by name, so a name that several rows share is ambiguous and gives
// 0 with nothing removed. For a unique name the row and the property table go together.
TEST_F(CStudyDatabaseWorkspaceTest, AWorkspaceIsDeletedWithItsTableOnlyWhenItsNameIsUnique) {
    const std::string table = CWorkspaceTableName::Build("J8 Pro", 8);
    ASSERT_EQ(m_db.CreateWorkspacePropertyTable(table), 1);
    WorkspaceRow row;
    row.WorkspaceName = "Mine";
    row.WorkspacePropertyTableName = table;
    row.WorkspaceDeviceModel = "J8 Pro";
    ASSERT_EQ(m_db.InsertWorkspace(row), 1);
    // Taken after the new table was created, so a successful delete leaves exactly one table
    // fewer.
    const auto before = Tables();

    // The models' defaults share their name: none of them goes.
    EXPECT_EQ(m_db.DeleteWorkspace("DefaultWorkspace"), 0);
    EXPECT_EQ(Tables(), before);

    ASSERT_EQ(m_db.DeleteWorkspace("Mine"), 1);
    EXPECT_EQ(StudyFiles::Rows(m_files.SysDb(),
                               "SELECT COUNT(*) FROM WorkspaceDataTable WHERE WorkspaceName = 'Mine'"),
              std::vector<std::string>{"0"});
    EXPECT_EQ(Tables().size(), before.size() - 1);
}

TEST_F(CStudyDatabaseWorkspaceTest, ATableNameOutsideThePatternIsRefusedAndNothingIsDropped) {
    // The row is planted by path because InsertWorkspace refuses this table name, as checked
    // below. PatientBasicInfo really exists in the system database, so a wrong drop would show in
    // the table list.
    StudyFiles::Exec(
        m_files.SysDb(),
        "INSERT INTO WorkspaceDataTable (WorkspaceName, WorkspacePropertyTableName, WorkspaceDeviceModel) "
        "VALUES ('Planted', 'PatientBasicInfo', 'J8 Pro')");
    const auto before = Tables();
    // Starts after the setup, so the count below covers the five refused calls, with one error
    // logged by each.
    LogCapture log;

    EXPECT_EQ(m_db.DeleteWorkspace("Planted"), 0);
    // One row goes in and one must remain: a refused read leaves the caller's vector alone.
    std::vector<WorkspacePropertyRow> rows(1);
    EXPECT_EQ(m_db.SelectWorkspaceProperties("PatientBasicInfo", rows), 0);
    EXPECT_EQ(rows.size(), 1u);
    EXPECT_EQ(m_db.CreateWorkspacePropertyTable("J8ProWorkspacePropertyTableDefault"), 0);
    WorkspaceRow planted;
    planted.WorkspacePropertyTableName = "PatientBasicInfo";
    EXPECT_EQ(m_db.InsertWorkspace(planted), 0);
    EXPECT_EQ(m_db.InsertWorkspaceProperties("PatientBasicInfo", {Channel(1, "x", 1.0f)}), 0);

    EXPECT_EQ(log.Count(log4cplus::ERROR_LOG_LEVEL), 5) << log.Dump();
    EXPECT_EQ(Tables(), before);
    EXPECT_EQ(StudyFiles::Rows(m_files.SysDb(),
                               "SELECT COUNT(*) FROM WorkspaceDataTable WHERE WorkspaceName = 'Planted'"),
              std::vector<std::string>{"1"});
}

TEST_F(CStudyDatabaseWorkspaceTest, PropertiesAreWrittenAllOrNothing) {
    const std::string table = CWorkspaceTableName::Build("J8", 9);
    ASSERT_EQ(m_db.CreateWorkspacePropertyTable(table), 1);
    // A trigger makes the second row fail, as a full disk would.
    StudyFiles::Exec(m_files.SysDb(),
                     "CREATE TRIGGER NoSecond BEFORE INSERT ON " + table +
                         " WHEN NEW.WaveIndex = 2 BEGIN SELECT RAISE(ABORT, 'no room'); END");
    LogCapture log;
    EXPECT_EQ(m_db.InsertWorkspaceProperties(table, {Channel(1, "a", 1.0f), Channel(2, "b", 1.0f)}), 0);
    EXPECT_EQ(StudyFiles::Rows(m_files.SysDb(), "SELECT COUNT(*) FROM " + table),
              std::vector<std::string>{"0"});
    EXPECT_EQ(log.Count(log4cplus::ERROR_LOG_LEVEL), 1) << log.Dump();
}
