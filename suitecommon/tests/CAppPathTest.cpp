/*
 * Checks how a path object derives the suite's file locations from a program folder, two user
 * folders and a flag for the system drive. A helper supplies fixed inputs, so expected paths can
 * be written as literal text and no folder has to exist. Further tests select a record folder and
 * an analysis name, from which deeper paths follow, and check which update server addresses are
 * accepted. The last one uses the default constructor, which has to find the running program by
 * itself.
 */
#include "suitecommon/CAppPath.h"

#include <gtest/gtest.h>

using QEL::VY7::Common::CAppPath;
namespace fs = std::filesystem;

namespace {

CAppPath MakePath(bool onSystemDrive) {
    return CAppPath("/opt/kestrov/bin", "Analysis", "/home/u/.local/share", "/home/u/Documents",
                    onSystemDrive);
}

} // namespace

TEST(CAppPathTest, OnSystemDriveUsesKestrovFilesUnderUserFolders) {
    // With the flag set, lasting data goes under Documents, while Tmp and Download go under the
    // local share folder. Language files and report templates stay beside the program.
    const CAppPath path = MakePath(true);
    EXPECT_EQ(path.GetSysDBPath(), fs::path("/home/u/Documents/Kestrov Files/SysDB"));
    EXPECT_EQ(path.GetLogDir(), fs::path("/home/u/Documents/Kestrov Files/Log"));
    EXPECT_EQ(path.GetProtocolDir(), fs::path("/home/u/Documents/Kestrov Files/Protocol"));
    EXPECT_EQ(path.GetDefaultRecordDataDir(), fs::path("/home/u/Documents/Kestrov Files/RecordData"));
    EXPECT_EQ(path.GetTmpDir(), fs::path("/home/u/.local/share/Kestrov Files/Tmp"));
    EXPECT_EQ(path.GetDownloadDir(), fs::path("/home/u/.local/share/Kestrov Files/Download"));
    EXPECT_EQ(path.GetLanguageDir(), fs::path("/opt/kestrov/bin/lang"));
    EXPECT_EQ(path.GetReportTempletDir(), fs::path("/opt/kestrov/bin/ReportTemplet"));
    EXPECT_EQ(path.GetAppName(), "Analysis");
    // Before a record is selected its paths are empty, not relative paths that might resolve
    // somewhere by accident.
    EXPECT_TRUE(path.GetUsrDataDir().empty());
    EXPECT_TRUE(path.GetAnalysisDBPath().empty());
}

TEST(CAppPathTest, OffSystemDriveEverythingLivesUnderTheProgramFolder) {
    const CAppPath path = MakePath(false);
    // Only the parent is compared, so each folder must sit directly in the program folder, without
    // a "Kestrov Files" level.
    for (const fs::path& p : {path.GetSysDBPath(), path.GetTmpDir(), path.GetLogDir(), path.GetDownloadDir(),
                              path.GetProtocolDir(), path.GetDefaultRecordDataDir()})
        EXPECT_EQ(p.parent_path(), fs::path("/opt/kestrov/bin")) << p;
}

TEST(CAppPathTest, RecordFolderDerivesPathsAndEmptyClearsThemButKeepsAnalysis) {
    CAppPath path = MakePath(true);
    path.SetUsrDataDir("/data/{GUID}");
    // The analysis database path needs both settings: record folder, then analysis name, then the
    // file SingleAnalysis.
    path.SetAnalysisName("Night 1");
    EXPECT_EQ(path.GetUsrDBPath(), fs::path("/data/{GUID}/PersonalDB"));
    EXPECT_EQ(path.GetVtltDBPath(), fs::path("/data/{GUID}/VtltDB"));
    EXPECT_EQ(path.GetSDDataDir(), fs::path("/data/{GUID}/SD_RawData"));
    EXPECT_EQ(path.GetVtltDataDir(), fs::path("/data/{GUID}/PC_RawData/Vtlt_RawData"));
    EXPECT_EQ(path.GetAnalysisDBPath(), fs::path("/data/{GUID}/Night 1/SingleAnalysis"));

    // Clearing the record folder does not clear the analysis folder, which still points into the
    // old record. Code that closes a record must also set an empty analysis name, as done below.
    path.SetUsrDataDir({});
    EXPECT_TRUE(path.GetUsrDataDir().empty());
    EXPECT_TRUE(path.GetUsrDBPath().empty());
    EXPECT_TRUE(path.GetVtltDataDir().empty());
    EXPECT_EQ(path.GetAnalysisDir(), fs::path("/data/{GUID}/Night 1"));

    path.SetAnalysisName("");
    EXPECT_TRUE(path.GetAnalysisName().empty());
    EXPECT_TRUE(path.GetAnalysisDir().empty());
    EXPECT_TRUE(path.GetAnalysisDBPath().empty());
}

TEST(CAppPathTest, CopiesAreIndependentValues) {
    CAppPath first = MakePath(true);
    first.SetUsrDataDir("/data/a");
    CAppPath second = first;
    second.SetUsrDataDir("/data/b");
    EXPECT_EQ(first.GetUsrDataDir(), fs::path("/data/a"));
    EXPECT_EQ(second.GetUsrDBPath(), fs::path("/data/b/PersonalDB"));
}

TEST(CAppPathTest, ReservedNamesAreCaseSensitive) {
    EXPECT_TRUE(CAppPath::IsReservedDirName("PC_RawData"));
    EXPECT_TRUE(CAppPath::IsReservedDirName("SD_RawData"));
    EXPECT_TRUE(CAppPath::IsReservedDirName("RawData"));
    EXPECT_FALSE(CAppPath::IsReservedDirName("pc_rawdata"));
    EXPECT_FALSE(CAppPath::IsReservedDirName(""));
}

TEST(CAppPathTest, UpdateAddressesAreHttpsSettings) {
    CAppPath path = MakePath(true);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(path.GetUpdateListUrl().rfind("https://", 0), 0u);
    EXPECT_TRUE(path.GetUpdateListUrl().ends_with("/QEL/VY7/verinfo"));
    EXPECT_EQ(path.SetUpdateServerUrl("https://updates.example.org:8443"), 1);
    EXPECT_EQ(path.GetUpdateRootUrl(), "https://updates.example.org:8443/QEL/VY7/Acquisition");
    // These fail for a plain scheme, a missing host, a path after the host, another scheme and a
    // space.
    for (const char* refused :
         {"http://plain.example.org", "https://", "https://host/path", "ftp://x", "https://a b"})
        EXPECT_EQ(path.SetUpdateServerUrl(refused), 0) << refused;
    // A refused address leaves the previously accepted one in place.
    EXPECT_EQ(path.GetUpdateServerUrl(), "https://updates.example.org:8443");
}

TEST(CAppPathTest, RunningProgramFolderIsKnown) {
    const CAppPath path;
    EXPECT_FALSE(path.GetAppDir().empty());
    // This ties the test to the file name of the test executable, so renaming the build target
    // breaks it.
    EXPECT_EQ(path.GetAppName(), "SuiteCommonTests");
}
