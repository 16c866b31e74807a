// The recorder listener and the night's record folder: the folder named as
// the night starts, a recording that cannot be created, a killed night
// continued in its folder, and any other night found there left as it is
// (the new night recorded beside it, a lock found on its lock told).

#include "acquisition/tests/AcqTestSupport.h"
#include "platform/log/testing/LogCapture.h"

#include "buffer/CRecordingLock.h"
#include "foundation/devicemodels/DeviceModels.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <map>
#include <sys/file.h>
#include <unistd.h>

using namespace AcqTest;
using QEL::DAq::CVY7Listener;

namespace {

// A program whose record folder follows the connected recorder: it names the
// folder only when asked as the night starts.
class CFollowingOwner : public COwnerLog {
public:
    void OnNightStarting() override {
        ++asked;
        if (paths != nullptr)
            paths->SetUsrDataDir(folder);
    }

    QEL::VY7::Common::CAppPath* paths = nullptr;
    fs::path folder;
    int asked = 0;
};

} // namespace

// The status packet that starts the night can come before the program has
// seen the recorder it names the record folder after (a restarted program
// meets a recorder that streams at once): asked at the start, it names the
// folder then, and the night starts in it without an alarm.
TEST(RecorderListener, TheRecordFolderNamedAsTheNightStartsTakesTheNightWithoutAnAlarm) {
    CFollowingOwner owner; // outlives the hub, which calls it until it is gone
    CFakeRecorder recorder("J8P-1", kDeviceJ8Pro);
    CHubFixture f;
    f.Hub().SetOwner(&owner);
    f.Paths().SetUsrDataDir({});
    owner.paths = &f.Paths();
    owner.folder = f.Root() / "followed";
    f.Configure(recorder);
    f.MakeReady();
    f.Status(1);
    f.Second(2);

    EXPECT_TRUE(owner.alarms.empty()) << owner.alarms.front();
    ASSERT_EQ(f.Listener().GetRecording().IsOpen(), 1);
    EXPECT_EQ(f.Listener().GetRecordState(), CVY7Listener::kRecording);
    EXPECT_TRUE(fs::exists(f.Root() / "followed" / "PC_RawData" / "Signal.time"));
    EXPECT_EQ(DeviceIndex(f.Listener()), Range(0, 1));
    EXPECT_EQ(owner.asked, 1) << "asked once, as the night starts";
    EXPECT_EQ(owner.created.size(), 1u);
}

// A night that truly has no record folder is one alarm saying so, and starts
// at the first status packet after one is named.
TEST(RecorderListener, ANightWithoutARecordFolderIsOneAlarmAndStartsOnceOneIsNamed) {
    CFakeRecorder recorder("J8P-1", kDeviceJ8Pro);
    CHubFixture f;
    f.Paths().SetUsrDataDir({});
    f.Configure(recorder);
    f.MakeReady();
    f.Status(1);
    f.Second(2);

    ASSERT_EQ(f.Owner().alarms.size(), 1u) << "told once";
    EXPECT_EQ(f.Owner().alarms[0],
              "The recording cannot be created: no record folder is named for the night");
    EXPECT_EQ(f.Listener().GetRecording().IsOpen(), 0);
    EXPECT_EQ(f.Listener().GetRecordState(), CVY7Listener::kConnected);
    EXPECT_TRUE(f.Owner().created.empty());

    f.Paths().SetUsrDataDir(f.Root() / "named");
    f.Second(3);
    ASSERT_EQ(f.Listener().GetRecording().IsOpen(), 1);
    EXPECT_TRUE(fs::exists(f.Root() / "named" / "PC_RawData" / "Signal.time"));
    EXPECT_EQ(f.Owner().alarms.size(), 1u);
}

TEST(RecorderListener, ARecordingThatCannotBeCreatedIsNeverEnteredSilently) {
    CFakeRecorder recorder("J8P-1", kDeviceJ8Pro);
    CHubFixture f;
    std::ofstream(f.Root() / "blocked") << "a file where a folder should be";
    f.Paths().SetUsrDataDir(f.Root() / "blocked" / "record");
    f.Configure(recorder);
    f.MakeReady();
    LogCapture log;
    f.Status(0);
    f.Status(1);
    EXPECT_EQ(f.Listener().GetRecordState(), CVY7Listener::kConnected);
    EXPECT_EQ(f.Listener().GetRecording().IsOpen(), 0);
    EXPECT_EQ(f.Hub().IsRecordEnabled(), 0);
    EXPECT_EQ(log.Count(log4cplus::ERROR_LOG_LEVEL), 1) << log.Dump();
    EXPECT_EQ(f.Owner().alarms.size(), 1u);
    EXPECT_TRUE(f.Owner().created.empty());

    f.Paths().SetUsrDataDir(f.Root() / "record");
    f.Status(2);
    EXPECT_EQ(f.Listener().GetRecordState(), CVY7Listener::kRecording);
    EXPECT_EQ(DeviceIndex(f.Listener()), std::vector<int>{0}) << "the night starts where it could be written";
    EXPECT_EQ(f.Owner().alarms.size(), 1u);
}

namespace {

// The bytes of every file of a folder as they lie on the disk now, by name.
std::map<std::string, std::string> FolderBytes(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

// A night of seconds 0 to `last` of `recorder` as the acquisition leaves it
// when it is killed: what reached the disk (not what its write buffers held)
// and the lock file nobody holds any more; or, `ended`, closed as a night's
// end closes it. A copy of its record folder, outside any fixture's root.
fs::path LeftNight(CFakeRecorder& recorder, int last, bool ended = false) {
    const fs::path copy = fs::path(testing::TempDir()) / ("acq-left-night-" + std::to_string(::getpid()));
    fs::remove_all(copy);
    CHubFixture f;
    f.StartNight(recorder);
    for (int s = 1; s <= last; ++s)
        f.Second(s);
    if (ended) {
        f.Listener().SettleRecording();
        f.Listener().CloseRecording();
    }
    fs::copy(f.Root() / "record", copy, fs::copy_options::recursive);
    return copy;
}

} // namespace

// The acquisition killed in the middle of a night and started again: the same
// recorder's night goes on in its own folder, from the last second the disk
// held, the seconds in between filled and marked as after a lost link.
TEST(RecorderListener, AKilledNightGoesOnInItsFolderFromTheLastSecondOnTheDisk) {
    CFakeRecorder recorder("J8P-1", kDeviceJ8Pro);
    const fs::path left = LeftNight(recorder, 70);
    CHubFixture f;
    const fs::path record = f.Root() / "record";
    fs::copy(left, record, fs::copy_options::recursive);
    fs::remove_all(left);
    const auto before = FolderBytes(record / "PC_RawData");
    f.Configure(recorder);
    f.MakeReady();
    f.Status(100);
    for (int s = 101; s <= 110; ++s)
        f.Second(s);

    ASSERT_TRUE(f.Listener().IsContinuedNight());
    EXPECT_EQ(f.Paths().GetUsrDataDir(), record);
    EXPECT_TRUE(QEL::VY7::Buffer::CRecordingLock::IsBeingRecorded(record));
    EXPECT_EQ(DeviceIndex(f.Listener()), Range(0, 110));
    const auto& filled = f.Listener().GetRecording().GetFilledStretches();
    ASSERT_EQ(filled.size(), 1u);
    const int kept = filled[0].firstSecond;
    EXPECT_GE(kept, 70 - CVY7Listener::kWriteBufSeconds) << "a kill loses at most the write buffer";
    EXPECT_EQ(filled[0].firstSecond + filled[0].seconds, 100);
    EXPECT_EQ(f.Listener().GetCounters().lost1Hz, 100 - kept);
    ASSERT_EQ(f.Owner().created.size(), 1u);
    EXPECT_DOUBLE_EQ(f.Owner().created[0], f.Listener().GetRecording().GetDeviceStartTime())
        << "the night keeps its start";
    EXPECT_TRUE(f.Owner().alarms.empty());

    // Nothing the disk held before the restart was written over.
    f.Listener().GetRecording().Flush(1);
    const auto after = FolderBytes(record / "PC_RawData");
    for (const auto& [name, bytes] : before) {
        if (name.rfind("Signal", 0) != 0 || name == "SignalCfg.kxft")
            continue;
        const auto& now = after.at(name);
        ASSERT_GE(now.size(), 512u) << name;
        // Rate (16 bits at 100) times bytes per sample (at 102), as the head holds them.
        const auto head = reinterpret_cast<const unsigned char*>(now.data());
        const std::size_t bytesPerSecond = static_cast<std::size_t>(head[100] | head[101] << 8) * head[102];
        const std::size_t keptBytes =
            std::min(bytes.size(), 512 + static_cast<std::size_t>(kept) * bytesPerSecond);
        EXPECT_EQ(now.compare(0, keptBytes, bytes, 0, keptBytes), 0) << name << " was written over";
    }
    // Every channel goes on after the filler (the live filters hold back part of a second).
    for (const auto& [code, seconds] : HeldSeconds(f.Listener().GetRecording()))
        EXPECT_GE(seconds, 109.0) << "channel " << code;
}

// While the night is recorded its lock file moved away is taken again at the
// next second; a link in its place (which the others take as held) is one
// alarm, and the night goes on and takes the lock once it can.
TEST(RecorderListener, ALockFileMovedDuringTheNightIsTakenAgainAndOneThatCannotBeIsAnAlarm) {
    using QEL::VY7::Buffer::CRecordingLock;
    CFakeRecorder recorder("J8P-1", kDeviceJ8Pro);
    CHubFixture f;
    f.StartNight(recorder);
    f.Second(1);
    const fs::path record = f.Paths().GetUsrDataDir();
    const fs::path lock = record / CRecordingLock::kFileName;
    ASSERT_TRUE(fs::is_regular_file(lock));
    LogCapture log;
    fs::rename(lock, record / "moved.lock");
    f.Second(2);
    EXPECT_TRUE(fs::is_regular_file(lock));
    EXPECT_TRUE(CRecordingLock::IsBeingRecorded(record));
    EXPECT_EQ(log.CountWarnings("the night holds it again"), 1) << log.Dump();
    EXPECT_TRUE(f.Owner().alarms.empty());

    fs::remove(lock);
    fs::create_symlink(record / "moved.lock", lock);
    f.Second(3);
    f.Second(4);
    ASSERT_EQ(f.Owner().alarms.size(), 1u) << "told once";
    EXPECT_NE(f.Owner().alarms[0].find("is no plain file"), std::string::npos) << f.Owner().alarms[0];
    EXPECT_TRUE(CRecordingLock::IsBeingRecorded(record));
    fs::remove(lock);
    f.Second(5);
    EXPECT_TRUE(fs::is_regular_file(lock)) << "taken again once it can be";
    EXPECT_EQ(DeviceIndex(f.Listener()), Range(0, 5)) << "the night went on throughout";
    f.Listener().CloseRecording();
    EXPECT_FALSE(fs::exists(lock));
    EXPECT_TRUE(fs::exists(record / "moved.lock")) << "the moved file is not the night's to remove";
}

namespace {

struct LeftNightCase {
    const char* name;
    bool ended;         // the night was closed at its end
    bool otherRecorder; // another recorder comes
    bool beingRecorded; // another program holds the folder's lock
    bool forgedLock;    // a lock file nobody holds is put beside the ended night
    bool sharedLock;    // another program holds the killed night's left lock shared
    const char* told;   // what the one alarm says was found; none when null
};

class NightInTheFolder : public testing::TestWithParam<LeftNightCase> {};

// A shared lock another program holds on a file while this lives.
struct SharedHold {
    SharedHold() = default;
    SharedHold(const SharedHold&) = delete;
    SharedHold& operator=(const SharedHold&) = delete;
    ~SharedHold() {
        if (fd >= 0)
            ::close(fd);
    }
    int fd = -1;
};

} // namespace

// A record folder that holds any night this recorder cannot continue is left
// exactly as it is; the new night is recorded in a folder beside it. A lock
// found on the night's lock, whatever its kind, is told.
TEST_P(NightInTheFolder, IsLeftAsItIsAndTheNewNightGoesBesideIt) {
    const LeftNightCase& c = GetParam();
    CFakeRecorder first("J8P-1", kDeviceJ8Pro);
    CFakeRecorder other("J8P-2", kDeviceJ8Pro);
    const fs::path left = LeftNight(first, 40, c.ended);
    CHubFixture f;
    const fs::path record = f.Root() / "record";
    fs::copy(left, record, fs::copy_options::recursive);
    fs::remove_all(left);
    QEL::VY7::Buffer::CRecordingLock holder;
    if (c.beingRecorded) {
        ASSERT_TRUE(holder.Acquire(record));
    }
    const fs::path lock = record / QEL::VY7::Buffer::CRecordingLock::kFileName;
    SharedHold shared;
    if (c.sharedLock) {
        shared.fd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(shared.fd, 0);
        ASSERT_EQ(::flock(shared.fd, LOCK_SH | LOCK_NB), 0);
        ASSERT_TRUE(QEL::VY7::Buffer::CRecordingLock::WasInterrupted(record))
            << "free to a look, which shares it";
    }
    if (c.forgedLock) {
        std::ofstream{record / QEL::VY7::Buffer::CRecordingLock::kFileName};
        ASSERT_TRUE(QEL::VY7::Buffer::CRecordingLock::WasInterrupted(record))
            << "it looks like a killed night's";
    }
    const auto before = FolderBytes(record / "PC_RawData");
    const auto lockBefore = FolderBytes(record);
    f.StartNight(c.otherRecorder ? other : first);
    for (int s = 1; s <= 3; ++s)
        f.Second(s);

    EXPECT_FALSE(f.Listener().IsContinuedNight());
    const fs::path beside = f.Paths().GetUsrDataDir();
    EXPECT_EQ(beside.parent_path(), f.Root());
    EXPECT_NE(beside, record);
    EXPECT_EQ(beside.filename().string().size(), 38u) << beside;
    EXPECT_EQ(DeviceIndex(f.Listener()), Range(0, 3)) << "a night of its own";
    EXPECT_TRUE(fs::exists(beside / "PC_RawData" / "Signal.time"));
    EXPECT_EQ(FolderBytes(record / "PC_RawData"), before) << "the other night is left as it was";
    if (!c.beingRecorded) {
        EXPECT_EQ(FolderBytes(record), lockBefore) << "and its lock file too";
    }
    if (c.told == nullptr) {
        EXPECT_TRUE(f.Owner().alarms.empty()) << f.Owner().alarms.front();
    } else {
        ASSERT_EQ(f.Owner().alarms.size(), 1u) << "told once";
        const std::string& told = f.Owner().alarms[0];
        EXPECT_NE(told.find("left as it is (" + lock.string() + c.told), std::string::npos) << told;
        EXPECT_NE(told.find("the night is recorded in " + beside.string()), std::string::npos) << told;
    }
}

INSTANTIATE_TEST_SUITE_P(
    RecorderListener, NightInTheFolder,
    testing::Values(LeftNightCase{"EndedNight", true, false, false, false, false, nullptr},
                    LeftNightCase{"EndedNightWithAForgedLock", true, false, false, true, false, nullptr},
                    LeftNightCase{"AnotherRecordersNight", false, true, false, false, false, nullptr},
                    LeftNightCase{"NightBeingRecorded", false, false, true, false, false,
                                  " is held: the night is being recorded"},
                    LeftNightCase{"KilledNightWhoseLockIsHeldShared", false, false, false, false, true,
                                  " is held by another program under a shared lock"}),
    [](const testing::TestParamInfo<LeftNightCase>& info) { return std::string(info.param.name); });
