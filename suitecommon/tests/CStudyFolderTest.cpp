// Where a study's record folder lies for a program on one data folder: a
// copied data folder works on its own studies, never on the original's.

#include "suitecommon/CStudyFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using QEL::VY7::Common::CStudyFolder;
namespace fs = std::filesystem;

namespace {

constexpr const char* kCopied = "{0C6D1C9E-5E4B-4C52-9C1B-3A1F00000B0B}"; // in the original and its copy
constexpr const char* kOriginalOnly = "{1D7E2DAF-6F5C-4D63-AD2C-4B2011111C1C}"; // not copied
constexpr const char* kOutside = "{2E8F3EB0-7A6D-4E74-BE3D-5C3122222D2D}";      // in a folder chosen outside

// One row of the table below. The marks in filePath, expected and refusalNames stay symbolic here
// because the real folders depend on s_root, which has no value until the suite starts; the test
// body passes all three through Expand. sysDB is a bare folder name and guid is used as it stands.
struct LocateCase {
    const char* name;
    const char* sysDB;    // "original" or "copy": the running program's data folder
    const char* filePath; // the row's data root: "@original", "@copy" and "@outside" stand for those folders
    const char* guid;
    const char* expected;     // the record folder found, the same way; "" when refused
    const char* refusalNames; // a folder the refusal names, the same way
};

// The folder tree is built once for the whole suite and then only looked at, so the cases can run
// in any order. It holds two data folders of the same shape, plus a record folder that belongs to
// neither.
class StudyFolderLocate : public testing::TestWithParam<LocateCase> {
protected:
    static void SetUpTestSuite() {
        // The process number keeps two test runs at the same time out of each other's tree.
        s_root = fs::temp_directory_path() / ("study-folder-" + std::to_string(::getpid()));
        // Process numbers come round again, so a tree left by an aborted run could carry this
        // name; a leftover folder would turn a refusal into a find.
        fs::remove_all(s_root);
        for (const char* data : {"original", "copy"}) {
            fs::create_directories(s_root / data / "Kestrov Files" / "RecordData" / kCopied);
            // Writing an empty text still creates the file, so each data folder has a SysDB of no
            // length.
            std::ofstream(s_root / data / "Kestrov Files" / "SysDB") << "";
        }
        fs::create_directories(s_root / "original" / "Kestrov Files" / "RecordData" / kOriginalOnly);
        fs::create_directories(s_root / "outside" / "Records" / kOutside);
    }
    static void TearDownTestSuite() { fs::remove_all(s_root); }

    // Replaces a mark at the very start of the text and leaves other text alone.
    // "@copy/RecordData" becomes s_root/copy/Kestrov Files/RecordData, while "RecordData" and ""
    // come back unchanged, which the relative and the empty root cases need.
    static std::string Expand(std::string text) {
        const std::pair<const char*, fs::path> places[] = {
            {"@original", s_root / "original" / "Kestrov Files"},
            {"@copy", s_root / "copy" / "Kestrov Files"},
            {"@outside", s_root / "outside"}};
        for (const auto& [mark, folder] : places) {
            if (text.rfind(mark, 0) == 0)
                text = folder.string() + text.substr(std::string(mark).size());
        }
        return text;
    }

    static fs::path s_root;
};

fs::path StudyFolderLocate::s_root;

} // namespace

TEST_P(StudyFolderLocate, FindsTheStudyOfItsOwnDataFolderOrRefusesByName) {
    const LocateCase& c = GetParam();
    const fs::path sysDB = s_root / c.sysDB / "Kestrov Files" / "SysDB";
    const CStudyFolder::Place place = CStudyFolder::Locate(sysDB, Expand(c.filePath), c.guid);
    // For a refused case the expected text is empty and stays empty through Expand, so this also
    // demands that no folder at all is handed back.
    EXPECT_EQ(place.recordFolder, fs::path(Expand(c.expected)));
    // The two answers must agree: a place that was found carries no refusal, and one that was not
    // must give a reason.
    EXPECT_EQ(place.IsFound(), place.refusal.empty()) << place.refusal;
    if (*c.refusalNames != 0) {
        EXPECT_NE(place.refusal.find(Expand(c.refusalNames)), std::string::npos) << place.refusal;
    }
}

// In the second case the row still names the original's RecordData while the program runs on the
// copy, and the copy's own folder of that GUID is the answer. In the third the copy lacks the
// folder, so the original's is refused although it exists.
INSTANTIATE_TEST_SUITE_P(
    StudyFolder, StudyFolderLocate,
    testing::Values(LocateCase{"InsideTheDataFolder", "original", "@original/RecordData", kCopied,
                               "@original/RecordData/{0C6D1C9E-5E4B-4C52-9C1B-3A1F00000B0B}", ""},
                    LocateCase{"ACopyFindsItsOwnFolder", "copy", "@original/RecordData", kCopied,
                               "@copy/RecordData/{0C6D1C9E-5E4B-4C52-9C1B-3A1F00000B0B}", ""},
                    LocateCase{"ACopyWithoutTheFolderRefusesTheOriginals", "copy", "@original/RecordData",
                               kOriginalOnly, "", "@original"},
                    LocateCase{"AFolderChosenOutsideAnyDataFolder", "copy", "@outside/Records", kOutside,
                               "@outside/Records/{2E8F3EB0-7A6D-4E74-BE3D-5C3122222D2D}", ""},
                    LocateCase{"ARelativeRootMakesNoPath", "copy", "RecordData", kCopied, "", ""},
                    LocateCase{"AMalformedGuidMakesNoPath", "original", "@original/RecordData",
                               "{../../outside}", "", ""},
                    LocateCase{"NoDataRootMakesNoPath", "original", "", kCopied, "", ""}),
    [](const testing::TestParamInfo<LocateCase>& info) { return std::string(info.param.name); });

TEST(StudyFolder, TellsWhatLiesInsideTheDataFolder) {
    const fs::path sysDB = "/data/Kestrov Files/SysDB";
    EXPECT_TRUE(CStudyFolder::IsInDataFolder(sysDB, "/data/Kestrov Files/RecordData/{X}"));
    // The ".." has to be resolved before comparing: the path starts with the data folder's text
    // but leads to /data/other.
    EXPECT_FALSE(CStudyFolder::IsInDataFolder(sysDB, "/data/Kestrov Files/../other/{X}"));
    // Comparing whole folder names matters here, since "Kestrov Files" is a plain text prefix of
    // "Kestrov Files Copy".
    EXPECT_FALSE(CStudyFolder::IsInDataFolder(sysDB, "/data/Kestrov Files Copy/{X}"));
    // The data folder itself does not count as lying inside itself.
    EXPECT_FALSE(CStudyFolder::IsInDataFolder(sysDB, "/data/Kestrov Files"));
}
