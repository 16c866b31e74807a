// The case list behind the case dialog: repaired and trimmed rows, the
// analysed filter, and the OK that chooses a case or offers to delete it.

#include "foundation/devicemodels/DeviceModels.h"
#include "analysis/shell/CCaseList.h"
#include "analysis/shell/CStudyMessages.h"

#include "CaseRoot.h"
#include "ScriptedSink.h"
#include "StudyFiles.h"

#include "platform/langpack/CQelLangPack.h"
#include "studystore/CAnalysisDataDao.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace QEL::VY7::Analysis;
using QEL::VY7::Entity::Patient;
namespace fs = std::filesystem;

namespace {

// Without a loaded language every text is its key, which the tests compare.
const QEL::LANGPACK::CQelLangPack& Keys() {
    static const QEL::LANGPACK::CQelLangPack lang;
    return lang;
}

std::string SystemDuration(CaseRoot& root, const Patient& p) {
    return StudyFiles::Rows(root.SysDb(),
                            "SELECT Duration FROM PatientBasicInfo WHERE GUID = '" + p.GUID + "'")
        .at(0);
}

} // namespace

struct ListedCase {
    const char* name;
    int dataSource;
    int seconds;
    std::uint32_t stored;
    const char* start;
    const char* duration;
    const char* dataSourceText;
};

class CaseListRows : public ::testing::TestWithParam<ListedCase> {};

TEST_P(CaseListRows, ShowsTheTrimmedStartAndDurationAndTheDataSource) {
    const ListedCase& c = GetParam();
    CaseRoot root;
    CaseSpec spec;
    spec.dataSource = c.dataSource;
    spec.seconds = c.seconds;
    spec.storedDuration = c.stored;
    spec.only = {21, 6};
    root.AddCase(spec);
    ScriptedSink sink;
    CCaseList list(root.AppPath(), sink, Keys());
    ASSERT_EQ(list.Load(), 1);
    ASSERT_EQ(list.Rows().size(), 1u);
    const CaseListRow& row = list.Rows()[0];
    EXPECT_EQ(row.startTime, c.start);
    EXPECT_EQ(row.duration, c.duration);
    EXPECT_EQ(row.dataSource, c.dataSourceText);
    EXPECT_EQ(row.gender, "Public_Gender_Male");
    EXPECT_EQ(row.downloadTime, "2024-03-02 07:30:00");
    // Listing again shows the same values.
    list.SetFilter(true, false);
    list.SetFilter(true, true);
    EXPECT_EQ(list.Rows()[0].startTime, c.start);
    EXPECT_EQ(list.Rows()[0].duration, c.duration);
    EXPECT_TRUE(sink.Asked().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CaseListRows,
    ::testing::Values(ListedCase{"PcRecordingStartsAtItsDownloadTime", 1, 60, 60, "2024-03-02 07:30:02",
                                 "00:00:58", "ANALYSIS_Dlg_DataSource_PC"},
                      // A downloaded study keeps the night's start; its download time is bookkeeping.
                      ListedCase{"DownloadedPcRecordingKeepsTheNightsStart", 0x10001, 60, 60,
                                 "2024-03-01 22:00:02", "00:00:58",
                                 "ANALYSIS_Dlg_DataSource_Cloud ANALYSIS_Dlg_DataSource_PC"},
                      ListedCase{"CardDownloadStartsAtItsStartTime", 2, 60, 60, "2024-03-01 22:00:02",
                                 "00:00:58", "ANALYSIS_Dlg_DataSource_Device"},
                      ListedCase{"OneStoredSecondShowsZero", 3, 60, 1, "2024-03-01 22:00:02", "00:00:00",
                                 "ANALYSIS_Dlg_DataSource_Comm"},
                      ListedCase{"ZeroStoredSecondsAreReadFromTheRecording", 4, 100, 0, "2024-03-01 22:00:02",
                                 "00:01:38", "ANALYSIS_Dlg_DataSource_Convert"},
                      ListedCase{"AnUnknownKindShowsOnlyTheCloudText", 0x10009, 60, 60, "2024-03-01 22:00:02",
                                 "00:00:58", "ANALYSIS_Dlg_DataSource_Cloud "},
                      ListedCase{"NightsOfMoreThanADayKeepTheirHours", 2, 60, 90000, "2024-03-01 22:00:02",
                                 "24:59:58", "ANALYSIS_Dlg_DataSource_Device"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CaseListTest, StoresADurationRepairedFromTheRecordingInBothDatabases) {
    CaseRoot root;
    CaseSpec spec;
    spec.seconds = 100;
    spec.storedDuration = 0;
    spec.only = {21};
    const Patient p = root.AddCase(spec);
    ScriptedSink sink;
    CCaseList list(root.AppPath(), sink, Keys());
    ASSERT_EQ(list.Load(), 1);
    EXPECT_EQ(SystemDuration(root, p), "00:01:40");
    EXPECT_EQ(
        StudyFiles::Rows(CaseRoot::RecordFolder(p) / "PersonalDB", "SELECT Duration FROM PatientBasicInfo")
            .at(0),
        "00:01:40");
}

TEST(CaseListTest, MarksACaseWithAnalysesAsAnalysedInBothDatabases) {
    CaseRoot root;
    CaseSpec spec;
    spec.only = {21};
    const Patient p = root.AddCase(spec);
    root.AddDefaultAnalysis(p, kDeviceJ8);
    ScriptedSink sink;
    CCaseList list(root.AppPath(), sink, Keys());
    ASSERT_EQ(list.Load(), 1);
    EXPECT_TRUE(list.Rows().at(0).analysed);
    EXPECT_EQ(StudyFiles::Rows(root.SysDb(), "SELECT AnalysisStatus FROM PatientBasicInfo").at(0), "1");
    EXPECT_EQ(StudyFiles::Rows(CaseRoot::RecordFolder(p) / "PersonalDB",
                               "SELECT AnalysisStatus FROM PatientBasicInfo")
                  .at(0),
              "1");
}

TEST(CaseListTest, TheCheckBoxesFilterByAnalysedState) {
    CaseRoot root;
    CaseSpec spec;
    spec.only = {21};
    const Patient analysed = root.AddCase(spec);
    root.AddCase(spec);
    root.AddDefaultAnalysis(analysed, kDeviceJ8);
    ScriptedSink sink;
    CCaseList list(root.AppPath(), sink, Keys());
    ASSERT_EQ(list.Load(), 1);
    struct Filter {
        bool notEvaluated;
        bool evaluated;
        std::size_t rows;
    };
    for (const Filter f :
         {Filter{true, true, 2}, Filter{false, true, 1}, Filter{true, false, 1}, Filter{false, false, 0}}) {
        list.SetFilter(f.notEvaluated, f.evaluated);
        ASSERT_EQ(list.Rows().size(), f.rows) << f.notEvaluated << f.evaluated;
        for (const CaseListRow& row : list.Rows())
            EXPECT_EQ(row.analysed, list.Cases()[row.caseIndex].GUID == analysed.GUID);
    }
    // No row listed: OK says that nothing is chosen.
    EXPECT_EQ(list.Choose(0), CCaseList::ChooseResult::NoSelection);
    EXPECT_EQ(sink.Keys(), std::vector<std::string>{CStudyMessages::NoCaseSelected().textKey});
    EXPECT_EQ(list.GetChosen(), nullptr);
}

TEST(CaseListTest, ChoosesACaseWhoseRecordingAndPersonalDatabaseAreThere) {
    CaseRoot root;
    CaseSpec spec;
    spec.only = {21};
    root.AddCase(spec);
    const Patient second = root.AddCase(spec);
    ScriptedSink sink;
    CCaseList list(root.AppPath(), sink, Keys());
    ASSERT_EQ(list.Load(), 1);
    const int row = list.FindRow(second.GUID);
    ASSERT_GE(row, 0);
    EXPECT_EQ(list.Choose(row), CCaseList::ChooseResult::Chosen);
    ASSERT_NE(list.GetChosen(), nullptr);
    EXPECT_EQ(list.GetChosen()->GUID, second.GUID);
    EXPECT_TRUE(sink.Asked().empty());
}

TEST(CaseListTest, ACaseWithoutTimeIndexIsKeptWhenTheQuestionIsDeclined) {
    CaseRoot root;
    CaseSpec spec;
    spec.only = {21};
    spec.timeFile = false;
    const Patient p = root.AddCase(spec);
    ScriptedSink sink({ScriptedSink::Answer::Cancel});
    CCaseList list(root.AppPath(), sink, Keys());
    ASSERT_EQ(list.Load(), 1);
    EXPECT_EQ(list.Choose(0), CCaseList::ChooseResult::Kept);
    EXPECT_EQ(sink.Keys(), std::vector<std::string>{"ANALYSIS_DATA_IS_BAD"});
    EXPECT_EQ(sink.Asked()[0].buttons, StudyMessageButtons::OkCancel);
    EXPECT_TRUE(fs::exists(CaseRoot::RecordFolder(p)));
    EXPECT_EQ(list.Rows().size(), 1u);
    EXPECT_EQ(list.GetChosen(), nullptr);
}

TEST(CaseListTest, ACaseWithoutTimeIndexIsDeletedWhenTheQuestionIsAnswered) {
    CaseRoot root;
    CaseSpec spec;
    spec.only = {21};
    const Patient kept = root.AddCase(spec);
    spec.timeFile = false;
    const Patient broken = root.AddCase(spec);
    ScriptedSink sink({ScriptedSink::Answer::Ok});
    CCaseList list(root.AppPath(), sink, Keys());
    ASSERT_EQ(list.Load(), 1);
    EXPECT_EQ(list.Choose(list.FindRow(broken.GUID)), CCaseList::ChooseResult::Deleted);
    EXPECT_FALSE(fs::exists(CaseRoot::RecordFolder(broken)));
    EXPECT_TRUE(fs::exists(CaseRoot::RecordFolder(kept)));
    EXPECT_EQ(StudyFiles::Rows(root.SysDb(), "SELECT GUID FROM PatientBasicInfo"),
              std::vector<std::string>{kept.GUID});
    // It does not come back when the list is filtered again.
    list.SetFilter(false, false);
    list.SetFilter(true, true);
    ASSERT_EQ(list.Rows().size(), 1u);
    EXPECT_EQ(list.FindRow(broken.GUID), -1);
}

TEST(CaseListTest, AFailedDeletionIsReportedAndTheCaseStaysListed) {
    CaseRoot root;
    CaseSpec spec;
    spec.only = {21};
    spec.timeFile = false;
    const Patient p = root.AddCase(spec);
    // The record folder has become a link to a folder elsewhere: never removed.
    const fs::path elsewhere = root.Root() / "elsewhere";
    fs::rename(CaseRoot::RecordFolder(p), elsewhere);
    fs::create_directory_symlink(elsewhere, CaseRoot::RecordFolder(p));
    ScriptedSink sink({ScriptedSink::Answer::Ok});
    CCaseList list(root.AppPath(), sink, Keys());
    ASSERT_EQ(list.Load(), 1);
    EXPECT_EQ(list.Choose(0), CCaseList::ChooseResult::DeleteFailed);
    EXPECT_EQ(sink.Keys(), (std::vector<std::string>{"ANALYSIS_DATA_IS_BAD", "ANALYSIS_CASE_DELETE_FAILED"}));
    EXPECT_TRUE(fs::exists(elsewhere / "PersonalDB"));
    EXPECT_EQ(StudyFiles::Rows(root.SysDb(), "SELECT COUNT(*) FROM PatientBasicInfo").at(0), "1");
    EXPECT_EQ(list.Rows().size(), 1u);
}

TEST(CaseListTest, AnUnreadableSystemDatabaseIsReportedNotListedAsEmpty) {
    CaseRoot root;
    {
        std::ofstream garbage(root.SysDb(), std::ios::binary | std::ios::trunc);
        garbage << std::string(4096, 'x');
    }
    ScriptedSink sink;
    CCaseList list(root.AppPath(), sink, Keys());
    EXPECT_EQ(list.Load(), 0);
    EXPECT_EQ(sink.Keys(), std::vector<std::string>{"ANALYSIS_CASE_LIST_READ_FAILED"});
    EXPECT_TRUE(list.Rows().empty());
}
