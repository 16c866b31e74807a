// A night's record folder where other users may write: what one of them puts
// in the night's place (a link, a folder of theirs, a FIFO, a file, or a
// PC_RawData link in a folder of ours), or inside our own night folder where
// the night writes (its lock, a signal file, the patient database: a link, a
// FIFO, a second name, another user's file or folder, a lock someone holds),
// is left as it is, nothing behind it is touched, and the night is recorded
// beside it and told what was found and why.

#include "acquisition/CNightFolder.h"
#include "acquisition/tests/AcqTestSupport.h"
#include "buffer/CRecordingLock.h"
#include "foundation/devicemodels/DeviceModels.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace AcqTest;
using QEL::DAq::CNightFolder;
using QEL::VY7::Buffer::CRecordingLock;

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

enum class Planted {
    // In the night's place.
    LinkAsFolder,
    LinkAsSamples,
    FolderOfAnotherUser,
    Fifo,
    File,
    // Inside our own night folder.
    FifoAsLock,
    LinkAsLock,
    LockOfAnotherUser,
    LockHeld,
    LockShared,
    FifoAsSignalFile,
    SignalFileOfAnotherUser,
    LinkAsPersonalDB,
    FifoAsJournal,
    SecondNameOfPersonalDB,
    PersonalDBOfAnotherUser,
    FolderOfAnotherUserInSamples,
};

struct PlantedCase {
    const char* name;
    Planted planted;
    const char* told;         // in the message, after the night's folder
    bool inside = false;      // in our own night folder, which stays ours
    bool anotherUser = false; // given to nobody, which needs root
};

void PrintTo(const PlantedCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr uid_t kNobody = 65534;

// A descriptor the test holds (a lock another program holds), closed at its end.
struct Held {
    int fd = -1;
    Held() = default;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() {
        if (fd >= 0)
            ::close(fd);
    }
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

void Plant(const PlantedCase& c, const fs::path& record, const fs::path& behind, Held& held) {
    if (c.inside)
        fs::create_directories(record / "PC_RawData");
    const fs::path lock = record / CRecordingLock::kFileName;
    const fs::path database = record / "PersonalDB";
    const auto hold = [&](int operation) {
        held.fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(held.fd, 0);
        ASSERT_EQ(::flock(held.fd, operation | LOCK_NB), 0);
    };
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
        case Planted::FifoAsLock:
            ASSERT_EQ(::mkfifo(lock.c_str(), 0666), 0);
            break;
        case Planted::LinkAsLock:
            fs::create_symlink(behind / CRecordingLock::kFileName, lock);
            break;
        case Planted::LockOfAnotherUser:
            std::ofstream{lock};
            ASSERT_EQ(::chown(lock.c_str(), kNobody, kNobody), 0);
            break;
        case Planted::LockHeld:
            hold(LOCK_EX);
            break;
        case Planted::LockShared:
            // Free to a look, which shares it, yet no night can hold it.
            hold(LOCK_SH);
            break;
        case Planted::FifoAsSignalFile:
            ASSERT_EQ(::mkfifo((record / "PC_RawData" / "Signal1.dat").c_str(), 0666), 0);
            break;
        case Planted::SignalFileOfAnotherUser:
            std::ofstream(record / "PC_RawData" / "Signal.time") << "a member's bytes";
            ASSERT_EQ(::chown((record / "PC_RawData" / "Signal.time").c_str(), kNobody, kNobody), 0);
            break;
        case Planted::LinkAsPersonalDB:
            fs::create_symlink(behind / "kept" / "notes.txt", database);
            break;
        case Planted::FifoAsJournal:
            ASSERT_EQ(::mkfifo((record / "PersonalDB-journal").c_str(), 0666), 0);
            break;
        case Planted::SecondNameOfPersonalDB:
            fs::create_hard_link(behind / "kept" / "notes.txt", database);
            break;
        case Planted::PersonalDBOfAnotherUser:
            std::ofstream(database) << "a member's database";
            ASSERT_EQ(::chown(database.c_str(), kNobody, kNobody), 0);
            break;
        case Planted::FolderOfAnotherUserInSamples:
            fs::create_directory(record / "PC_RawData" / "Vtlt_RawData");
            ASSERT_EQ(::chown((record / "PC_RawData" / "Vtlt_RawData").c_str(), kNobody, kNobody), 0);
            break;
    }
}

} // namespace

TEST_P(SomethingInTheNightsPlace, IsLeftAndTheNightIsRecordedBesideIt) {
    const PlantedCase& c = GetParam();
    if (c.anotherUser && ::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    CFakeRecorder recorder("J8P-1", kDeviceJ8Pro);
    CHubFixture f;
    const fs::path record = f.Paths().GetUsrDataDir();
    const fs::path behind = Behind(f.Root());
    Held held;
    Plant(c, record, behind, held);
    const auto before = Listing(behind);
    const bool folderKept = c.planted == Planted::LinkAsSamples || c.inside;
    const auto placeBefore = folderKept ? Listing(record) : decltype(before){};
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
    EXPECT_NE(told.find("(" + record.string()), std::string::npos) << told;
    EXPECT_NE(told.find(c.told), std::string::npos) << told;
    EXPECT_NE(told.find(beside.string()), std::string::npos) << told;

    f.Listener().CloseRecording();
    EXPECT_EQ(Listing(behind), before) << "nothing behind the link is made, changed or removed";
    struct stat after {};
    ASSERT_EQ(::lstat(record.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, planted.st_ino) << "what was planted stays";
    EXPECT_EQ(after.st_mode, planted.st_mode);
    if (folderKept) {
        EXPECT_EQ(Listing(record), placeBefore) << "what was planted, and all beside it, is left as it was";
    }
}

INSTANTIATE_TEST_SUITE_P(
    RecordFolder, SomethingInTheNightsPlace,
    testing::Values(
        PlantedCase{"LinkAsTheNightsFolder", Planted::LinkAsFolder, "symbolic link"},
        PlantedCase{"LinkAsItsSamplesFolder", Planted::LinkAsSamples, "PC_RawData is a symbolic link"},
        PlantedCase{"FolderOfAnotherUser", Planted::FolderOfAnotherUser, "another user", false, true},
        PlantedCase{"Fifo", Planted::Fifo, "is not a folder"},
        PlantedCase{"File", Planted::File, "is not a folder"},
        PlantedCase{"FifoAsTheLock", Planted::FifoAsLock, "Recording.lock is no plain file (a FIFO)", true},
        PlantedCase{"LinkAsTheLock", Planted::LinkAsLock, "Recording.lock is no plain file (a symbolic link",
                    true},
        PlantedCase{"LockOfAnotherUser", Planted::LockOfAnotherUser,
                    "Recording.lock belongs to another user (uid 65534)", true, true},
        PlantedCase{"LockHeldByAnotherProgram", Planted::LockHeld,
                    "Recording.lock is held: the night is being recorded", true},
        PlantedCase{"LockSharedByAnotherProgram", Planted::LockShared,
                    "Recording.lock is held by another program under a shared lock", true},
        PlantedCase{"FifoAsASignalFile", Planted::FifoAsSignalFile,
                    "PC_RawData/Signal1.dat is a FIFO, not a plain file", true},
        PlantedCase{"SignalFileOfAnotherUser", Planted::SignalFileOfAnotherUser,
                    "PC_RawData/Signal.time belongs to another user (uid 65534)", true, true},
        PlantedCase{"LinkAsThePatientDatabase", Planted::LinkAsPersonalDB,
                    "PersonalDB is a symbolic link, which is not followed", true},
        PlantedCase{"FifoAsItsJournal", Planted::FifoAsJournal,
                    "PersonalDB-journal is a FIFO, not a plain file", true},
        PlantedCase{"SecondNameAsThePatientDatabase", Planted::SecondNameOfPersonalDB,
                    "PersonalDB has more than one name (a hard link)", true},
        PlantedCase{"PatientDatabaseOfAnotherUser", Planted::PersonalDBOfAnotherUser,
                    "PersonalDB belongs to another user (uid 65534)", true, true},
        PlantedCase{"FolderOfAnotherUserInTheSamples", Planted::FolderOfAnotherUserInSamples,
                    "PC_RawData/Vtlt_RawData belongs to another user (uid 65534)", true, true}),
    [](const testing::TestParamInfo<PlantedCase>& info) { return std::string(info.param.name); });

// A folder of our own (or none) is the night's, with no message, also when
// it holds what a night of ours left there (a lock nobody holds, the
// databases, the samples and the ventilator's folder); a data folder that
// cannot be made is a failure that says so.
TEST(RecordFolder, OwnOrMissingFolderIsEnteredAndAnUnusableDataFolderFails) {
    const fs::path root = fs::path(testing::TempDir()) / ("night-folder-" + std::to_string(::getpid()));
    fs::remove_all(root);
    const fs::path own = root / "data" / "{OWN}";
    fs::create_directories(own / "PC_RawData" / "Vtlt_RawData");
    for (const fs::path& file :
         {own / CRecordingLock::kFileName, own / "PersonalDB", own / "PersonalDB-wal",
          own / "PC_RawData" / "Signal.time", own / "PC_RawData" / "Vtlt_RawData" / "Signal.time"})
        std::ofstream(file) << "ours";
    const auto ownBefore = Listing(own);
    std::string told, why;
    for (const char* name : {"{OWN}", "{MISSING}"}) {
        fs::path record = root / "data" / name;
        EXPECT_EQ(CNightFolder::Enter(record, {"PC_RawData"}, told, why), CNightFolder::Result::Entered)
            << why;
        EXPECT_EQ(record, root / "data" / name);
        EXPECT_TRUE(told.empty()) << told;
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(record / "PC_RawData")));
    }
    EXPECT_EQ(Listing(own), ownBefore);
    std::ofstream(root / "file") << "";
    fs::path record = root / "file" / "{NIGHT}";
    EXPECT_EQ(CNightFolder::Enter(record, {"PC_RawData"}, told, why), CNightFolder::Result::Failed);
    EXPECT_NE(why.find((root / "file").string()), std::string::npos) << why;
    fs::remove_all(root);
}
