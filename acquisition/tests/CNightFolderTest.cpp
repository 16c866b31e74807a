// A night's record folder where other users may write: what one of them puts
// in the night's place (a link, a folder of theirs, a FIFO, a file, or a
// PC_RawData link in a folder of ours) is left as it is, nothing behind it is
// touched, and the night is recorded beside it and told.

#include "acquisition/CNightFolder.h"
#include "acquisition/tests/AcqTestSupport.h"
#include "buffer/CRecordingLock.h"
#include "foundation/devicemodels/DeviceModels.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace AcqTest;
using QEL::DAq::CNightFolder;

namespace {

// Every entry below `folder` (links not followed): its kind, owner, mode and bytes.
std::map<std::string, std::string> Listing(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        struct stat info {};
        ::lstat(entry.path().c_str(), &info);
        std::string text = std::to_string(info.st_mode) + ":" + std::to_string(info.st_uid) + ":";
        if (S_ISREG(info.st_mode)) {
            std::ifstream in(entry.path(), std::ios::binary);
            text += std::string(std::istreambuf_iterator<char>(in), {});
        }
        entries[entry.path().lexically_relative(folder).string()] = text;
    }
    return entries;
}

enum class Planted { LinkAsFolder, LinkAsSamples, FolderOfAnotherUser, Fifo, File };

struct PlantedCase {
    const char* name;
    Planted planted;
    const char* told; // in the message
};

class SomethingInTheNightsPlace : public testing::TestWithParam<PlantedCase> {};

// Another user's folder with a night's lock left in it, as a link's target.
fs::path Behind(const fs::path& root) {
    const fs::path behind = root / "behind";
    fs::create_directories(behind / "kept");
    std::ofstream(behind / QEL::VY7::Buffer::CRecordingLock::kFileName) << "";
    std::ofstream(behind / "kept" / "notes.txt") << "root's own";
    return behind;
}

void Plant(const PlantedCase& c, const fs::path& record, const fs::path& behind) {
    switch (c.planted) {
        case Planted::LinkAsFolder:
            fs::create_directory_symlink(behind, record);
            break;
        case Planted::LinkAsSamples:
            fs::create_directory(record);
            fs::create_directory_symlink(behind, record / "PC_RawData");
            break;
        case Planted::FolderOfAnotherUser:
            fs::create_directory(record);
            ASSERT_EQ(::chown(record.c_str(), 65534, 65534), 0);
            break;
        case Planted::Fifo:
            ASSERT_EQ(::mkfifo(record.c_str(), 0666), 0);
            break;
        case Planted::File:
            std::ofstream(record) << "a member's file";
            break;
    }
}

} // namespace

TEST_P(SomethingInTheNightsPlace, IsLeftAndTheNightIsRecordedBesideIt) {
    const PlantedCase& c = GetParam();
    if (c.planted == Planted::FolderOfAnotherUser && ::geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";
    CFakeRecorder recorder("J8P-1", kDeviceJ8Pro);
    CHubFixture f;
    const fs::path record = f.Paths().GetUsrDataDir();
    const fs::path behind = Behind(f.Root());
    Plant(c, record, behind);
    const auto before = Listing(behind);
    const auto placeBefore = c.planted == Planted::LinkAsSamples ? Listing(record) : decltype(before){};
    struct stat planted {};
    ASSERT_EQ(::lstat(record.c_str(), &planted), 0);

    f.StartNight(recorder);
    for (int s = 1; s <= 3; ++s)
        f.Second(s);

    ASSERT_EQ(f.Listener().GetRecording().IsOpen(), 1) << "the night is recorded";
    const fs::path beside = f.Paths().GetUsrDataDir();
    EXPECT_EQ(beside.parent_path(), record.parent_path());
    EXPECT_NE(beside, record);
    EXPECT_EQ(beside.filename().string().size(), 38u) << beside;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(beside / "PC_RawData" / "Signal.time")));
    EXPECT_TRUE(QEL::VY7::Buffer::CRecordingLock::IsBeingRecorded(beside));
    ASSERT_EQ(f.Owner().alarms.size(), 1u) << "told once";
    const std::string& told = f.Owner().alarms[0];
    EXPECT_NE(told.find(record.string()), std::string::npos) << told;
    EXPECT_NE(told.find(c.told), std::string::npos) << told;
    EXPECT_NE(told.find(beside.string()), std::string::npos) << told;

    f.Listener().CloseRecording();
    EXPECT_EQ(Listing(behind), before) << "nothing behind the link is made, changed or removed";
    struct stat after {};
    ASSERT_EQ(::lstat(record.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, planted.st_ino) << "what was planted stays";
    EXPECT_EQ(after.st_mode, planted.st_mode);
    if (c.planted == Planted::LinkAsSamples) {
        EXPECT_EQ(Listing(record), placeBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(
    RecordFolder, SomethingInTheNightsPlace,
    testing::Values(PlantedCase{"LinkAsTheNightsFolder", Planted::LinkAsFolder, "symbolic link"},
                    PlantedCase{"LinkAsItsSamplesFolder", Planted::LinkAsSamples,
                                "PC_RawData is a symbolic link"},
                    PlantedCase{"FolderOfAnotherUser", Planted::FolderOfAnotherUser, "another user"},
                    PlantedCase{"Fifo", Planted::Fifo, "is not a folder"},
                    PlantedCase{"File", Planted::File, "is not a folder"}),
    [](const testing::TestParamInfo<PlantedCase>& info) { return std::string(info.param.name); });

// A folder of our own (or none) is the night's, with no message; a data
// folder that cannot be made is a failure that says so.
TEST(RecordFolder, OwnOrMissingFolderIsEnteredAndAnUnusableDataFolderFails) {
    const fs::path root = fs::path(testing::TempDir()) / ("night-folder-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "data" / "{OWN}");
    std::string told, why;
    for (const char* name : {"{OWN}", "{MISSING}"}) {
        fs::path record = root / "data" / name;
        EXPECT_EQ(CNightFolder::Enter(record, {"PC_RawData"}, told, why), CNightFolder::Result::Entered)
            << why;
        EXPECT_EQ(record, root / "data" / name);
        EXPECT_TRUE(told.empty()) << told;
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(record / "PC_RawData")));
    }
    std::ofstream(root / "file") << "";
    fs::path record = root / "file" / "{NIGHT}";
    EXPECT_EQ(CNightFolder::Enter(record, {"PC_RawData"}, told, why), CNightFolder::Result::Failed);
    EXPECT_NE(why.find((root / "file").string()), std::string::npos) << why;
    fs::remove_all(root);
}
