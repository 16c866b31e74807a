// The open study's record: time split, recording folder by data source, and
// the paths it shares with CAppPath.

#include "foundation/devicemodels/DeviceModels.h"
#include "analysis/shell/AnalysisContext.h"
#include "analysis/shell/CStudyTimes.h"

#include "StudyFiles.h"

#include "suitecommon/CAppPath.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace QEL::VY7::Analysis;
using QEL::VY7::Common::CAppPath;
namespace fs = std::filesystem;

namespace {

// Drives the open study's record through opening, folder choice and exit, with a fresh context in
// each test. The helper builds a CAppPath whose folders lie under a test's own root; the folder
// tests pass it to the context, because SetPatientFolder also sets the personal database path in
// that object. The patient folder has to be set before the analysis name, since the analysis
// database path is built beneath it.
CAppPath AppPathUnder(const fs::path& root) {
    return CAppPath(root / "program", "Analysis", root / "data", root / "documents", true);
}

} // namespace

TEST(AnalysisContextTest, StartsWithNoStudyAndThirtySecondsPerScreen) {
    AnalysisContext context;
    EXPECT_EQ(context.m_nAdultMarker, -1);
    EXPECT_EQ(context.m_nSecondsPerScreen, 30);
    EXPECT_EQ(context.m_nVtltDataPresent, 0);
    EXPECT_FALSE(context.m_db.IsOpen(StudyDb::System));
}

TEST(AnalysisContextTest, OpeningAStudySplitsItsStartAndDuration) {
    struct Case {
        const char* start;
        const char* duration;
        const char* hour;
        const char* minute;
        const char* second;
        const char* keptDuration;
        int seconds;
        int epochs;
    };
    // Text ahead of the clock part and a trailing blank are dropped. 07:05:09 is 7*3600 + 5*60 + 9
    // = 25509 s, and a begun epoch of 30 s counts whole: 850.3 gives 851, 31 s gives 2, 0 s gives
    // 0. Hours may pass 24. A duration without digits keeps its text but counts 0 s.
    const Case cases[] = {
        {"2024-01-01 22:30:10", "x 07:05:09", "22", "30", "10", "07:05:09", 25509, 851},
        {"2024-01-01 08:05:03", "07:05:09", "08", "05", "03", "07:05:09", 25509, 851},
        {"2024-01-01 08:05:03", "00:00:00", "08", "05", "03", "00:00:00", 0, 0},
        {"2024-01-01 08:05:03", "00:00:30", "08", "05", "03", "00:00:30", 30, 1},
        {"2024-01-01 08:05:03", "00:00:31", "08", "05", "03", "00:00:31", 31, 2},
        {"2024-01-01 08:05:03", "1 d 30:00:00 ", "08", "05", "03", "30:00:00", 108000, 3600},
        {"22:30", "ab:cd:ef", "22", "30", "", "ab:cd:ef", 0, 0},
    };
    for (const Case& c : cases) {
        AnalysisContext context;
        context.m_strStartTime = c.start;
        context.m_strDuration = c.duration;
        // m_strDuration is both input and output: the split replaces it with the kept clock text.
        context.SplitOpenedStudyTimes();
        const std::string what = std::string(c.start) + " / " + c.duration;
        EXPECT_EQ(context.m_strStartHour, c.hour) << what;
        EXPECT_EQ(context.m_strStartMinute, c.minute) << what;
        EXPECT_EQ(context.m_strStartSecond, c.second) << what;
        EXPECT_EQ(context.m_strDuration, c.keptDuration) << what;
        EXPECT_EQ(context.m_nDurationSeconds, c.seconds) << what;
        EXPECT_EQ(context.m_fEpochCount, c.epochs) << what;
    }
}

TEST(AnalysisContextTest, TheRecordingFolderFollowsTheLowPartOfTheDataSource) {
    StudyFiles files;
    CAppPath appPath = AppPathUnder(files.Root());
    struct Case {
        int dataSource;
        const char* folder;
    };
    // 0x10001 has the low part 1 and reads PC_RawData like plain 1; the low parts 2, 3 and 4 lead
    // to SD_RawData.
    const Case cases[] = {{1, "PC_RawData"},       {0x10001, "PC_RawData"}, {2, "SD_RawData"},
                          {0x10002, "SD_RawData"}, {3, "SD_RawData"},       {4, "SD_RawData"}};
    for (const Case& c : cases) {
        AnalysisContext context;
        context.SetPatientFolder(appPath, files.RecordFolder(), c.dataSource);
        EXPECT_EQ(context.m_strRawDataPath, files.RecordFolder() / c.folder) << c.dataSource;
        // Only the folder choice drops the high part; the context keeps the whole value.
        EXPECT_EQ(context.m_nDataSource, c.dataSource);
        EXPECT_EQ(AnalysisContext::RawDataFolderOf(files.RecordFolder(), c.dataSource),
                  context.m_strRawDataPath);
    }
}

TEST(AnalysisContextTest, PatientFolderAndAnalysisAgreeWithTheFolderLayout) {
    StudyFiles files;
    CAppPath appPath = AppPathUnder(files.Root());
    AnalysisContext context;
    context.SetPatientFolder(appPath, files.RecordFolder(), 1);
    EXPECT_EQ(context.m_nVtltDataView, 0);
    context.SetAnalysisName(appPath, "Default");
    EXPECT_EQ(context.m_strPatientFolder, files.RecordFolder());
    EXPECT_EQ(appPath.GetUsrDBPath(), files.PersonalDb());
    EXPECT_EQ(context.m_strAnalysisName, "Default");
    EXPECT_EQ(context.m_strAnalysisDbPath, files.AnalysisDb());

    // The view flag is read from the disk during SetPatientFolder, so the file must exist before
    // the second call. 0x10001 leads to the same PC_RawData folder as 1 did above.
    fs::create_directories(files.RecordFolder() / "PC_RawData" / "Vtlt_RawData");
    std::ofstream(files.RecordFolder() / "PC_RawData" / "Vtlt_RawData" / "SignalCfg.kxft") << "<x/>";
    context.SetPatientFolder(appPath, files.RecordFolder(), 0x10001);
    EXPECT_EQ(context.m_nVtltDataView, 1);
    EXPECT_EQ(context.m_nVtltDataPresent, 1);
}

TEST(AnalysisContextTest, TheDeviceTypeFollowsTheModelText) {
    AnalysisContext context;
    context.SetDeviceModel("J8 Pro");
    EXPECT_EQ(context.m_nDeviceType, kDeviceJ8Pro);
    // The blank in the model text matters, and an unknown text resets the type to 0 instead of
    // leaving the one found before.
    context.SetDeviceModel("J8Pro");
    EXPECT_EQ(context.m_nDeviceType, 0);
}

TEST(AnalysisContextTest, ExitFreesTheMapsAndWindowsAndClosesTheSystemConnection) {
    StudyFiles files;
    AnalysisContext context;
    // Asserted, because the closing check at the end would prove nothing if the connection had
    // never opened.
    ASSERT_EQ(context.m_db.OpenSystemDb(files.SysDb()), 1);
    context.m_mapChannelInfo[21] = std::make_unique<QEL::VY7::Entity::ChannelInfo>();
    context.m_mapTrendInfo[31] = std::make_unique<QEL::VY7::Entity::TrendInfo>();
    context.m_openWindows.push_back(std::make_unique<OpenStudyWindowInfo>());
    context.ReleaseAtExit();
    EXPECT_TRUE(context.m_mapChannelInfo.empty());
    EXPECT_TRUE(context.m_mapTrendInfo.empty());
    EXPECT_TRUE(context.m_openWindows.empty());
    EXPECT_FALSE(context.m_db.IsOpen(StudyDb::System));
}
