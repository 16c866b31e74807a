// The recorder listener's fill marks after a lost link: what stands at the
// fill file's name, and the alarm while a mark cannot be stored.

#include "acquisition/CVY7Listener.h"

#include "acquisition/tests/AcqTestSupport.h"
#include "buffer/CKXBuffer.h"
#include "buffer/CLostTime.h"
#include "foundation/devicemodels/DeviceModels.h"
#include "platform/log/testing/LogCapture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace AcqTest;

namespace {

// What stands at the fill file's name when the link comes back.
enum class FillPlace { SecondName, FolderInItsPlace };

class FillMarksOfALostLink : public testing::TestWithParam<FillPlace> {};

std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

// The seconds a lost link filled are marked whatever stands at the fill
// file's name: a second name of it (a backup made with `cp -al`) keeps what
// it held and the recording gets a plain file of its own; a mark that cannot
// be stored is an alarm and is tried again until it is. A later reader
// takes every filled second as lost.
TEST_P(FillMarksOfALostLink, AreStoredInAPlainFileOfTheRecordingOrAnAlarmUntilTheyAre) {
    CFakeRecorder recorder("J8P-1", kDeviceJ8Pro);
    CHubFixture f;
    LogCapture log;
    const fs::path folder = f.Root() / "record" / "PC_RawData";
    const fs::path fill = folder / QEL::VY7::Buffer::CKXBuffer::kFillFileName;
    const fs::path backup = f.Root() / "backup.fill";
    f.StartNight(recorder);
    for (int s = 1; s <= 5; ++s)
        f.Second(s);
    if (GetParam() == FillPlace::SecondName) {
        std::ofstream(fill) << "1 1\n";
        fs::create_hard_link(fill, backup);
    } else {
        fs::create_directories(fill / "kept");
    }
    f.Hub().GetWnd().CloseTcp();
    f.Configure(recorder);
    f.MakeReady();
    f.Second(9);
    if (GetParam() == FillPlace::FolderInItsPlace) {
        ASSERT_EQ(f.Owner().alarms.size(), 1u);
        EXPECT_EQ(f.Owner().alarms[0].rfind("daq_alarm_fill_not_marked\nSignal.fill cannot be written: ", 0),
                  0u)
            << f.Owner().alarms[0];
        EXPECT_NE(f.Owner().alarms[0].find(fill.string()), std::string::npos) << f.Owner().alarms[0];
        EXPECT_EQ(f.Listener().GetRecording().GetUnstoredFilledSeconds(), 5);
        for (int s = 10; s <= 20; ++s)
            f.Second(s);
        EXPECT_EQ(f.Owner().alarms.size(), 1u) << "told once while the marks wait";
        EXPECT_EQ(f.Listener().GetRecording().GetUnstoredFilledSeconds(), 5);
        fs::remove_all(fill);
        for (int s = 21; s <= 26; ++s)
            f.Second(s);
        EXPECT_NE(log.Dump().find("marked in Signal.fill after all"), std::string::npos) << log.Dump();
    } else {
        EXPECT_TRUE(f.Owner().alarms.empty());
        EXPECT_EQ(FileText(backup), "1 1\n") << "the other name keeps what it held";
    }
    EXPECT_EQ(f.Listener().GetRecording().GetUnstoredFilledSeconds(), 0);
    f.Listener().CloseRecording();
    struct stat st {};
    ASSERT_EQ(::lstat(fill.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_nlink, 1u);
    QEL::VY7::Buffer::CKXBuffer reread(10, 1, 0);
    ASSERT_EQ(reread.Open(folder, QEL::VY7::Buffer::CKXBuffer::kModeRead, nullptr, 0), 1);
    EXPECT_EQ(reread.GetFilledStretches(), (std::vector<QEL::VY7::Buffer::CKXBuffer::FilledStretch>{{4, 5}}))
        << "the seconds the link missed and the last one before, whose samples stopped";
    const QEL::VY7::Buffer::CLostTime lost = QEL::VY7::Buffer::CLostTime::Of(reread);
    for (int s = 4; s <= 8; ++s)
        EXPECT_TRUE(lost.Contains(s * 1000 + 500)) << "second " << s << " holds filler";
    EXPECT_FALSE(lost.Contains(9500));
}

INSTANTIATE_TEST_SUITE_P(RecorderListener, FillMarksOfALostLink,
                         testing::Values(FillPlace::SecondName, FillPlace::FolderInItsPlace),
                         [](const testing::TestParamInfo<FillPlace>& info) {
                             return info.param == FillPlace::SecondName ? std::string("SecondName")
                                                                        : std::string("FolderInItsPlace");
                         });
