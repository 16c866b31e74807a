// Workspaces of the open study's model: the save dialog's name rules, a save
// that copies ChannelInfoTable into a new property table, a load that writes
// the display columns back, and deletion by the row's id.

#include "analysis/shell/AnalysisContext.h"
#include "analysis/shell/CWorkspaces.h"

#include "platform/log/testing/LogCapture.h"
#include "StudyFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace QEL::VY7::Analysis;

namespace {

// Fixture for CWorkspaces, which takes what it needs from an AnalysisContext: the record folder
// and analysis name that locate the study, the device model, the screen width and the database
// accessor. Saving copies the study's channels into the system database and loading copies them
// back, so the tests read both files directly through Sys and Analysis.
class CWorkspacesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_context.m_strPatientFolder = m_files.RecordFolder();
        m_context.m_strAnalysisName = "Default";
        m_context.m_strDeviceModel = "J8 Pro";
        m_context.m_nSecondsPerScreen = 60;
        ASSERT_EQ(m_context.m_db.OpenSystemDb(m_files.SysDb()), 1);
        // Replaces the stored channels with three known ones. Their show flags (1, 0, 2) and
        // orders (0, 1, -1) differ, so a save that mixes up channels is noticed.
        StudyFiles::Exec(m_files.AnalysisDb(), "DELETE FROM ChannelInfoTable");
        AddChannel(0, "C3-M2", 770, 1, 0);
        AddChannel(1, "O2-M1", 1026, 0, 1);
        AddChannel(2, "SpO2", 21, 2, -1);
    }

    // The name is used for both WaveName and WaveLabel and goes into the quoted SQL text as it is,
    // so it must not contain a single quote.
    void AddChannel(int index, const std::string& name, int code, int show, int order) {
        StudyFiles::Exec(
            m_files.AnalysisDb(),
            "INSERT INTO ChannelInfoTable (WaveName, WaveNumber, WaveLabel, WaveIndex, Color, Reversal, "
            "Voltmeter, Zoom, LowPassFilterRecommend, LowPassFrequencyCurrent, "
            "HighPassFilterRecommend, HighPassFrequencyCurrent, NotchFilterFlagCurrent, ShowFlag, "
            "WaveOrder, Sensitivity) VALUES ('" +
                name + "', " + std::to_string(code) + ", '" + name + "', " + std::to_string(index) +
                ", '255', 0, 1, '1', '35', '35', '0.3', '0.3', 0, " + std::to_string(show) + ", " +
                std::to_string(order) + ", 150)");
    }

    // Gives one text per row with the columns joined by "|", which is the form the expected values
    // below are written in.
    std::vector<std::string> Sys(const std::string& sql) const {
        return StudyFiles::Rows(m_files.SysDb(), sql);
    }
    std::vector<std::string> Analysis(const std::string& sql) const {
        return StudyFiles::Rows(m_files.AnalysisDb(), sql);
    }

    StudyFiles m_files;
    AnalysisContext m_context;
};

} // namespace

// CheckName returns the key of the message to show, or an empty text for a usable name. Save
// applies the same rules and, when it refuses, returns 0 and leaves the key in LastRefusal.
TEST_F(CWorkspacesTest, NamesAreCheckedAgainstTheModelsWorkspacesWithoutRegardToCase) {
    CWorkspaces workspaces(m_context);
    ASSERT_GT(workspaces.Save("Night1"), 0);
    struct Case {
        const char* name;
        const char* key;
    };
    for (const Case& c : {Case{"two words", "ANALYSIS_WORKSPACE_NAME_CAN_NOT_INCLUDE_BLANK"},
                          Case{"", "ANALYSIS_INPUT_WORKSPACE_NAME"},
                          Case{"NIGHT1", "ANALYSIS_THIS_WORKSPACE_NAME_HAS_EXISTED_AND_CASE_INSENSITIVE"},
                          Case{"night1", "ANALYSIS_THIS_WORKSPACE_NAME_HAS_EXISTED_AND_CASE_INSENSITIVE"},
                          Case{"O'Neil", ""}, Case{"Night2", ""}})
        EXPECT_EQ(workspaces.CheckName(c.name), c.key) << c.name;

    // A refused save stores nothing.
    const auto before = Sys("SELECT COUNT(*) FROM WorkspaceDataTable");
    EXPECT_EQ(workspaces.Save("night1"), 0);
    EXPECT_EQ(workspaces.LastRefusal(), "ANALYSIS_THIS_WORKSPACE_NAME_HAS_EXISTED_AND_CASE_INSENSITIVE");
    EXPECT_EQ(Sys("SELECT COUNT(*) FROM WorkspaceDataTable"), before);

    // Another model may use the name.
    m_context.m_strDeviceModel = "J8 Elite";
    EXPECT_EQ(CWorkspaces(m_context).CheckName("NIGHT1"), "");
}

TEST_F(CWorkspacesTest, SaveAddsRowMaxPlusOneWithOnePropertyRowPerChannel) {
    // Two values that the saved row must pick up from the system settings: the background and the
    // voltmeter flag. The width of 60 comes from the context's seconds per screen.
    StudyFiles::Exec(m_files.SysDb(),
                     "UPDATE SysSettingTable SET SignalWndBkColor = 12345, OpenVoltmeterFlag = 1");
    CWorkspaces workspaces(m_context);
    const int id = workspaces.Save("O'Neil");
    // The highest stored ID is 7, so this save gets 8, and the same number ends the name of its
    // property table.
    ASSERT_EQ(id, 8) << workspaces.LastRefusal();
    EXPECT_EQ(Sys("SELECT WorkspaceID, WorkspaceName, WorkspacePropertyTableName, WorkspaceWidth, "
                  "WorkspaceBackground, WorkspaceOpenVoltmeter, WorkspaceDeviceModel FROM WorkspaceDataTable "
                  "WHERE WorkspaceID = 8"),
              std::vector<std::string>{"8|O'Neil|J8ProWorkspacePropertyTable8|60|12345|1|J8 Pro"});
    EXPECT_EQ(Sys("SELECT WaveIndex, WaveLabel, ShowFlag, WaveOrder, Sensitivity FROM "
                  "J8ProWorkspacePropertyTable8 ORDER BY WaveIndex"),
              (std::vector<std::string>{"0|C3-M2|1|0|150.0", "1|O2-M1|0|1|150.0", "2|SpO2|2|-1|150.0"}));
    const auto rows = workspaces.List();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().WorkspaceID, 8);
    EXPECT_EQ(rows.front().WorkspacePropertyTableName, "J8ProWorkspacePropertyTableDefault");

    // The next one follows, also into an emptied list.
    EXPECT_EQ(workspaces.Save("Second"), 9);
    // Deletes the rows but leaves the property tables in place. The next ID is worked out from the
    // rows alone, 0 + 1 = 1, and does not continue at 10.
    StudyFiles::Exec(m_files.SysDb(), "DELETE FROM WorkspaceDataTable");
    EXPECT_EQ(workspaces.Save("Fresh"), 1);
    EXPECT_EQ(Sys("SELECT WorkspacePropertyTableName FROM WorkspaceDataTable"),
              std::vector<std::string>{"J8ProWorkspacePropertyTable1"});
}

// Saves, overwrites the display columns, loads, and expects the saved state back. Rows are matched
// by WaveIndex, so a channel without a partner in the workspace is not touched.
TEST_F(CWorkspacesTest, LoadWritesTheThirteenDisplayColumnsByWaveIndex) {
    CWorkspaces workspaces(m_context);
    const int id = workspaces.Save("Layout");
    ASSERT_GT(id, 0);
    // The thirteen display columns plus BaseValue, which a load must leave unchanged.
    const std::string columns =
        "SELECT WaveLabel, Color, Reversal, Voltmeter, Zoom, LowPassFilterRecommend, "
        "LowPassFrequencyCurrent, "
        "HighPassFilterRecommend, HighPassFrequencyCurrent, NotchFilterFlagCurrent, ShowFlag, WaveOrder, "
        "Sensitivity, BaseValue FROM ChannelInfoTable ORDER BY WaveIndex";
    const auto saved = Analysis(columns);
    // Without a WHERE this changes all three channels. For the first one every value differs from
    // the saved one, so a column the load forgets shows up in the comparison.
    StudyFiles::Exec(
        m_files.AnalysisDb(),
        "UPDATE ChannelInfoTable SET WaveLabel = 'x', Color = '1', Reversal = 1, Voltmeter = 0, "
        "Zoom = '4', LowPassFilterRecommend = '1', LowPassFrequencyCurrent = '1', "
        "HighPassFilterRecommend = '9', HighPassFrequencyCurrent = '9', NotchFilterFlagCurrent = 1, "
        "ShowFlag = 2, WaveOrder = -1, Sensitivity = 7");
    // A channel the workspace does not know keeps its values.
    AddChannel(5, "Extra", 3342, 1, 3);
    const auto extra = Analysis("SELECT * FROM ChannelInfoTable WHERE WaveIndex = 5");

    WorkspaceRow row;
    // Load takes the whole row, because the name of the property table is in it; Save returned
    // just the ID.
    for (const WorkspaceRow& r : workspaces.List())
        if (r.WorkspaceID == id)
            row = r;
    ASSERT_EQ(workspaces.Load(row), 1);
    auto after = Analysis(columns);
    // The extra channel has the highest WaveIndex and so sorts last. It was added after the saved
    // state was read and has to go before the two can be compared.
    after.pop_back();
    EXPECT_EQ(after, saved);
    EXPECT_EQ(Analysis("SELECT * FROM ChannelInfoTable WHERE WaveIndex = 5"), extra);
}

// The table name in a workspace row is data and is checked before use. The planted row names an
// existing table of the system database, and both calls must refuse it, log one error each and
// change neither database.
TEST_F(CWorkspacesTest, ARowNamingAnotherTableIsRefusedOnLoadAndDelete) {
    StudyFiles::Exec(
        m_files.SysDb(),
        "INSERT INTO WorkspaceDataTable (WorkspaceID, WorkspaceName, WorkspacePropertyTableName, "
        "WorkspaceDeviceModel) VALUES (40, 'Planted', 'PatientBasicInfo', 'J8 Pro')");
    const auto tables = Sys("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    const auto channels = Analysis("SELECT * FROM ChannelInfoTable");
    CWorkspaces workspaces(m_context);
    WorkspaceRow planted;
    planted.WorkspaceID = 40;
    planted.WorkspacePropertyTableName = "PatientBasicInfo";
    LogCapture log;
    EXPECT_EQ(workspaces.Load(planted), 0);
    EXPECT_EQ(workspaces.Delete(40), 0);
    EXPECT_EQ(log.Count(log4cplus::ERROR_LOG_LEVEL), 2) << log.Dump();
    EXPECT_EQ(Sys("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"), tables);
    EXPECT_EQ(Sys("SELECT COUNT(*) FROM WorkspaceDataTable WHERE WorkspaceID = 40"),
              std::vector<std::string>{"1"});
    EXPECT_EQ(Analysis("SELECT * FROM ChannelInfoTable"), channels);
}

// Names are unique per model only, so deletion goes by ID. IDs run across the models: the first
// save gets 8 and the second 9.
TEST_F(CWorkspacesTest, SameNamedWorkspacesOfTwoModelsAreEachDeletedByTheirId) {
    const int pro = CWorkspaces(m_context).Save("A");
    m_context.m_strDeviceModel = "J8 Elite";
    const int elite = CWorkspaces(m_context).Save("A");
    ASSERT_GT(pro, 0);
    ASSERT_GT(elite, pro);

    CWorkspaces workspaces(m_context);
    // The context is set to J8 Elite here, yet the J8 Pro workspace is deleted: the ID decides,
    // not the current model.
    EXPECT_EQ(workspaces.Delete(pro), 1);
    EXPECT_EQ(Sys("SELECT WorkspaceDeviceModel FROM WorkspaceDataTable WHERE WorkspaceName = 'A'"),
              std::vector<std::string>{"J8 Elite"});
    EXPECT_EQ(Sys("SELECT COUNT(*) FROM sqlite_master WHERE name = 'J8ProWorkspacePropertyTable" +
                  std::to_string(pro) + "'"),
              std::vector<std::string>{"0"});
    EXPECT_EQ(workspaces.Delete(elite), 1);
    EXPECT_EQ(Sys("SELECT COUNT(*) FROM WorkspaceDataTable WHERE WorkspaceName = 'A'"),
              std::vector<std::string>{"0"});
    // The model's default is never deleted, by the button nor by its id.
    EXPECT_FALSE(CWorkspaces::CanDeleteItem(0));
    EXPECT_TRUE(CWorkspaces::CanDeleteItem(1));
    const int defaultId = workspaces.List().front().WorkspaceID;
    LogCapture log;
    EXPECT_EQ(workspaces.Delete(defaultId), 0);
    // An ID that no row has gives 0, the same result as a refused delete.
    EXPECT_EQ(workspaces.Delete(999), 0);
}
