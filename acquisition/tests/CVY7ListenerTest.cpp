// The recorder listener on scripted packet streams: when the night starts,
// how the time index grows, how lost and repeated packets are handled, the
// sample conversions, the record states across a lost link and the battery
// display rule.

#include "acquisition/tests/AcqTestSupport.h"
#include "platform/log/testing/LogCapture.h"

#include "buffer/CLostTime.h"
#include "buffer/CSmallDisk.h"
#include "foundation/devicemodels/DeviceModels.h"
#include "buffer/CRecordingLock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

using namespace AcqTest;
using QEL::DAq::CVY7Listener;

namespace {

// Copies the PC-clock times (in milliseconds) that stand beside the device seconds of the index,
// so a test can check them after the recording has moved on.
std::vector<int> LocalIndex(CVY7Listener& listener) {
    int count = 0;
    const int* values = listener.GetRecording().GetLocalTime(count);
    // With no index the pointer is null and the count is not used: null plus zero is a valid empty
    // range, which gives an empty vector.
    return std::vector<int>(values, values + (values != nullptr ? count : 0));
}

// A night of seconds 0 to `last` whose link is then lost.
void RecordThenLoseLink(CHubFixture& f, CFakeRecorder& recorder, int last) {
    // The start itself stores second 0, so the loop begins at 1 and a `last` of 5 leaves six
    // seconds in the index.
    f.StartNight(recorder);
    for (int s = 1; s <= last; ++s)
        f.Second(s);
    f.Hub().GetWnd().CloseTcp();
}

} // namespace

// The night counts from the packet that finds the channels ready, not from the first packet
// received. The status packet of second 0 only feeds its channels; the one of second 1 opens the
// recording and becomes index 0.
TEST(RecorderListener, TheNightStartsWithTheFirstStatusPacketThatFindsEveryChannelReady) {
    CFakeRecorder recorder("J8P-1", kDeviceJ8Pro);
    CHubFixture f;
    f.Configure(recorder);
    ASSERT_EQ(f.Listener().GetRecordState(), CVY7Listener::kConnected);

    // The value 93 is arbitrary but recognisable: it is looked for below in channel 21, to show
    // that the packet was used although it started nothing.
    f.Status(0, 93);
    EXPECT_EQ(f.Listener().GetRecordState(), CVY7Listener::kConnected)
        << "flow and EEG have not delivered yet";
    EXPECT_EQ(f.Listener().GetRecording().IsOpen(), 0);
    EXPECT_EQ(f.Hub().GetChannelByID(21)->lastSample, 93) << "the status channels are fed already";

    // Delivers what flow and EEG still owed. Being ready is not enough by itself: the recording
    // opens only with the next status packet.
    f.MakeReady();
    ASSERT_EQ(f.Hub().IsAllReady(), 1);
    f.Status(1);
    EXPECT_EQ(f.Listener().GetRecordState(), CVY7Listener::kRecording);
    ASSERT_EQ(f.Listener().GetRecording().IsOpen(), 1);
    EXPECT_TRUE(fs::exists(f.Root() / "record" / "PC_RawData" / "Signal.time"));
    EXPECT_EQ(DeviceIndex(f.Listener()), std::vector<int>{0});
    EXPECT_EQ(f.Owner().created.size(), 1u);
    // The states in the order they were entered: 0 before any connection, then connected, then
    // recording. The status packet that came too early adds no entry.
    EXPECT_EQ(f.Listener().GetStateHistory(), (std::vector<int>{0, 1, 2}));
}

// After second 10 comes second 14, so 14 - 10 - 1 = 3 seconds are missing. They are put into the
// index before the new packet is, which keeps the index free of gaps.
TEST(RecorderListener, LostSecondsAreFilledWithConsecutiveTimesAndLogged) {
    CFakeRecorder recorder("J8P-1", kDeviceJ8Pro);
    CHubFixture f;
    f.StartNight(recorder);
    LogCapture log;
    // Only status packets are sent here, since the loss under test is one of the 1 Hz stream
    // alone.
    for (int s = 1; s <= 10; ++s)
        f.Status(s, 90 + s);
    f.Status(14, 80);

    EXPECT_EQ(DeviceIndex(f.Listener()), Range(0, 14));
    const std::vector<int> local = LocalIndex(f.Listener());
    ASSERT_EQ(local.size(), 15u);
    // A received second keeps the arrival time of its packet, here 250 ms past the second. The
    // filled ones start from that time cut to whole seconds: 10250 gives 10, then 11000, 12000 and
    // 13000.
    EXPECT_EQ(local[10], 10250);
    EXPECT_EQ(local[11], 11000) << "filled seconds: the last local second + 1..3, whole seconds";
    EXPECT_EQ(local[12], 12000);
    EXPECT_EQ(local[13], 13000);
    EXPECT_EQ(local[14], 14250) << "the packet after the gap keeps its own arrival time";
    EXPECT_EQ(log.CountWarnings("1 Hz Packet loss:3"), 1) << log.Dump();
    EXPECT_EQ(f.Listener().GetCounters().lost1Hz, 3);
    // Filled seconds count as seconds of the night: 11 received up to second 10, 3 filled and 1
    // after the gap.
    EXPECT_EQ(f.Listener().GetCounters().seconds, 15);
}

namespace {

// A marker only, kept away from the real offsets in the cases. It is not sent as a time: the test
// replaces it with second 0 and then spoils the month.
constexpr int kInvalidDate = -1000;

// One stream of status packets with the time index it must leave. The warning is expected exactly
// once, so each stream holds a single packet to be dropped.
struct DropCase {
    const char* name;
    std::vector<int> seconds; // device seconds after the start at 0 (kInvalidDate: month 13)
    std::vector<int> index;
    const char* warning;
};

class DroppedStatusPackets : public testing::TestWithParam<DropCase> {};

} // namespace

// The index holds seconds since the accepted packet that started the night. With 5, 6, 4, 7 the
// start is 5, so 6 is stored as 1, 4 would be -1 and is dropped, and 7 is stored as 2.
TEST_P(DroppedStatusPackets, KeepTheTimeIndexStrictlyIncreasing) {
    const DropCase& c = GetParam();
    CFakeRecorder recorder("J8P-1", kDeviceJ8Pro);
    CHubFixture f;
    f.Configure(recorder);
    f.MakeReady();
    LogCapture log;
    for (const int s : c.seconds) {
        QEL::Comm::VY7::CVY7OtherData1Hz record;
        f.StatusRecord(record, s == kInvalidDate ? 0 : s);
        // The record is a valid one up to here, so the month is the only reason to refuse it.
        if (s == kInvalidDate)
            record.content[2] = 13;
        f.Status(record);
    }
    EXPECT_EQ(DeviceIndex(f.Listener()), c.index);
    EXPECT_EQ(log.CountWarnings(c.warning), 1) << log.Dump();
    // A dropped packet must not be taken for a loss as well: the good seconds around it follow
    // each other, so nothing is filled.
    EXPECT_EQ(f.Listener().GetCounters().lost1Hz, 0);
}

// In the last case the bad date comes first. It may not become the night's start, so second 3
// does, and the index is 0, 1.
INSTANTIATE_TEST_SUITE_P(
    RecorderListener, DroppedStatusPackets,
    testing::Values(
        DropCase{"RepeatedSecond", {0, 1, 2, 2, 3}, {0, 1, 2, 3}, "1 Hz Packet same"},
        DropCase{"EarlierSecond", {0, 1, 2, 1, 3}, {0, 1, 2, 3}, "1 Hz Packet same"},
        DropCase{"BeforeTheStart", {5, 6, 4, 7}, {0, 1, 2}, "lies before the start"},
        DropCase{"InvalidDate", {0, 1, kInvalidDate, 2}, {0, 1, 2}, "invalid device date"},
        DropCase{"InvalidDateCannotStartTheNight", {kInvalidDate, 3, 4}, {0, 1}, "invalid device date"}),
    [](const testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });

namespace {

// Two packet counters sent one after the other, and what the second must cause. Lost packets are
// filled in the channel: from 5 to 8, packets 6 and 7 are missing, so two fillers and the new
// sample make 3.
struct CounterCase {
    const char* name;
    int first;
    int second;
    const char* warning; // empty: none
    int samples;         // appended by the second packet
};

class SlowPacketCounters : public testing::TestWithParam<CounterCase> {};

} // namespace

// The first packet only sets the counter to compare with. The sample count is taken after it and
// the log is captured after it, so both checks speak of the second packet alone.
TEST_P(SlowPacketCounters, CountLossesAndRepeats) {
    const CounterCase& c = GetParam();
    CFakeRecorder recorder("J8P-1", kDeviceJ8Pro);
    CHubFixture f;
    f.Configure(recorder);
    f.Slow(c.first);
    auto* flow = f.Hub().GetChannelByID(6);
    const int before = flow->count;
    LogCapture log;
    f.Slow(c.second, 321);
    EXPECT_EQ(flow->count - before, c.samples);
    // An empty text asks for more than a missing message: the second packet may then log no
    // warning of any kind.
    if (*c.warning != 0)
        EXPECT_EQ(log.CountWarnings(c.warning), 1) << log.Dump();
    else
        EXPECT_EQ(log.Count(log4cplus::WARN_LOG_LEVEL), 0) << log.Dump();
}

// The counter has 16 bits, so 0 is the successor of 65535. A plain difference would see a huge
// jump backwards there instead of the next packet.
INSTANTIATE_TEST_SUITE_P(RecorderListener, SlowPacketCounters,
                         testing::Values(CounterCase{"WrapIsNoLoss", 65535, 0, "", 1},
                                         CounterCase{"SameCounter", 5, 5, "50 Hz Packet same", 0},
                                         CounterCase{"TwoLost", 5, 8, "50 Hz Packet loss:2", 3}),
                         [](const testing::TestParamInfo<CounterCase>& info) {
                             return std::string(info.param.name);
                         });

// The three bytes are a signed number, lowest byte first, and 8388608 is added to it. So 00 00 80
// is -8388608 and becomes 0, FF FF 7F is 8388607 and becomes 16777215, and zero lands in the
// middle.
TEST(RecorderListener, TwentyFourBitSamplesMoveToTheUnsignedRangeAndStatusValuesAreChecked) {
    CFakeRecorder recorder("J8P-1", kDeviceJ8Pro);
    CHubFixture f;
    f.Configure(recorder);
    auto* eeg = f.Hub().GetChannelByID(CHubFixture::kEeg);
    const struct {
        std::array<unsigned char, 3> bytes;
        int value;
    } samples[] = {{{0x00, 0x00, 0x80}, 0}, {{0xFF, 0xFF, 0x7F}, 16777215}, {{0x00, 0x00, 0x00}, 8388608}};
    // Goes up by one with each packet, so that no loss or repeat disturbs the conversions. After
    // the loop the last counter sent is `counter - 1`, that is 2.
    int counter = 0;
    for (const auto& s : samples) {
        f.Eeg(counter++, s.bytes);
        EXPECT_EQ(eeg->lastSample, s.value);
    }
    LogCapture log;
    // The same counter as the last packet, so it is a repeat. The next packet carries 7 after 2,
    // which leaves 3, 4, 5 and 6 missing: four lost.
    f.Eeg(counter - 1);
    EXPECT_EQ(log.CountWarnings("250 Hz Packet same"), 1);
    f.Eeg(counter + 4);
    EXPECT_EQ(log.CountWarnings("250 Hz Packet loss:4"), 1);

    // A saturation of 100 is the highest one kept; 101 and 65535 are stored as 0. Of the positions
    // sent, 2, 4 and 5 are stored as they are, 3 and 6 as 0.
    const struct {
        int spo2, position, storedSpo2, storedPosition;
    } status[] = {{101, 3, 0, 0}, {100, 6, 100, 0}, {95, 5, 95, 5}, {0, 2, 0, 2}, {65535, 4, 0, 4}};
    int second = 0;
    for (const auto& s : status) {
        f.Status(second++, s.spo2, s.position);
        EXPECT_EQ(f.Hub().GetChannelByID(21)->lastSample, s.storedSpo2) << s.spo2;
        EXPECT_EQ(f.Hub().GetChannelByID(19)->lastSample, s.storedPosition) << s.position;
    }
}

TEST(RecorderListener, ALostLinkIsFollowedOnlyByTheSameRecorderAndTheNightGoesOn) {
    CFakeRecorder recorder("J8P-1", kDeviceJ8Pro);
    CHubFixture f;
    // Seconds 0 to 5 are stored before the link goes; the count of filled seconds at the end
    // starts from this 5.
    RecordThenLoseLink(f, recorder, 5);
    EXPECT_EQ(f.Listener().GetRecordState(), CVY7Listener::kLinkLost);
    EXPECT_EQ(f.Hub().GetModelCode(), 0u);
    EXPECT_EQ(f.Hub().IsRecordEnabled(), 0);

    LogCapture log;
    // Differs from the night's recorder in serial and GUID. Its connection must be closed and the
    // state must stay at link lost, so that the right recorder can still come back.
    CFakeRecorder stranger("J8P-2", kDeviceJ8Pro);
    stranger.guid = "{GUID-B}";
    f.Configure(stranger);
    EXPECT_TRUE(stranger.closed);
    EXPECT_EQ(f.Hub().GetWnd().GetActiveClient(), nullptr);
    EXPECT_EQ(f.Listener().GetRecordState(), CVY7Listener::kLinkLost);
    EXPECT_EQ(log.CountWarnings("J8P-2"), 1) << log.Dump();

    f.Configure(recorder);
    EXPECT_EQ(f.Listener().GetRecordState(), CVY7Listener::kLinkBack);
    EXPECT_EQ(f.Hub().GetModelCode(), static_cast<unsigned>(kDeviceJ8Pro));
    // A status packet alone does not resume the night, because the channels must fill again first.
    // Second 20 is therefore not stored from this packet and ends up among the filled ones.
    f.Status(20);
    EXPECT_EQ(f.Listener().GetRecordState(), CVY7Listener::kLinkBack) << "the buffers start afresh";
    f.MakeReady();
    f.Status(21);
    EXPECT_EQ(f.Listener().GetRecordState(), CVY7Listener::kRecording);
    // 3 is the lost link and 4 the link that is back. The refused stranger leaves no trace here,
    // and the night returns to state 2 rather than starting anew.
    EXPECT_EQ(f.Listener().GetStateHistory(), (std::vector<int>{0, 1, 2, 3, 4, 2}));
    EXPECT_EQ(f.Hub().GetChannelByID(21)->handler.GetTime(), 21000)
        << "channel time = elapsed device seconds";
    // The seconds of the interruption are filled, and the night goes on.
    EXPECT_EQ(DeviceIndex(f.Listener()), Range(0, 21));
    // From the stored 5 to the resumed 21: 21 - 5 - 1 = 15 seconds, with second 20 among them.
    EXPECT_EQ(f.Listener().GetCounters().lost1Hz, 15);
}

// The program registers the night's patient on the recorder, which reports
// that patient's GUID from then on: after a lost link the recorder is the
// night's with it; the same serial with yet another GUID is not.
TEST(RecorderListener, TheRecorderComesBackWithTheGuidOfThePatientRegisteredOnIt) {
    CFakeRecorder recorder("J8P-1", kDeviceJ8Pro);
    CHubFixture f;
    f.Configure(recorder);
    QEL::VY7::Device::_PatientInfoB block{};
    const std::string night = "0C6D1C9E-5E4B-4C52-9C1B-3A1F00000B0B";
    // Copies the 36 characters without a terminator; the block was zeroed when it was made, so the
    // text needs none copied.
    std::memcpy(block.bytes + QEL::VY7::Device::_PatientInfoB::kGuidOffset, night.data(), night.size());
    ASSERT_EQ(f.Hub().GetWnd().RegisterPatient(block), 1);
    EXPECT_EQ(f.Hub().GetWnd().GetRegisteredGUID(), night);
    RecordThenLoseLink(f, recorder, 5);

    // The serial matches and only the GUID differs, which shows that the serial alone does not
    // identify the night's recorder.
    CFakeRecorder elsewhere("J8P-1", kDeviceJ8Pro);
    elsewhere.guid = "1D7E2DAF-6F5C-4D63-AD2C-4B2011111C1C";
    f.Configure(elsewhere);
    EXPECT_TRUE(elsewhere.closed) << "the same serial holding another night's patient";

    recorder.guid = night;
    // Cleared so that the check below tells about this connection and not about an earlier one.
    recorder.closed = false;
    f.Configure(recorder);
    EXPECT_FALSE(recorder.closed);
    EXPECT_EQ(f.Listener().GetRecordState(), CVY7Listener::kLinkBack);
}

// Before a night starts, a closed link leaves the state at connected instead of link lost, and no
// recorder owns anything yet. So one with another serial, GUID and model is accepted and its model
// replaces the first.
TEST(RecorderListener, TheModelIsReadOnEveryConnectionAlsoBeforeTheNight) {
    CFakeRecorder first("J8P-1", kDeviceJ8Pro);
    CFakeRecorder second("J8-9", kDeviceJ8);
    CHubFixture f;
    f.Configure(first);
    EXPECT_EQ(f.Hub().GetModelCode(), static_cast<unsigned>(kDeviceJ8Pro));
    f.Hub().GetWnd().CloseTcp();
    EXPECT_EQ(f.Listener().GetRecordState(), CVY7Listener::kConnected);
    EXPECT_EQ(f.Hub().GetModelCode(), 0u);
    second.guid = "{GUID-C}";
    f.Configure(second);
    EXPECT_FALSE(second.closed) << "before the night any recorder may take over";
    EXPECT_EQ(f.Listener().GetRecordState(), CVY7Listener::kConnected);
    EXPECT_EQ(f.Hub().GetModelCode(), static_cast<unsigned>(kDeviceJ8));
}

TEST(RecorderListener, TheBatteryDisplayChangesOnAnyFallAndOnRisesAboveTwoTenths) {
    CFakeRecorder recorder("J8P-1", kDeviceJ8Pro);
    CHubFixture f;
    f.Configure(recorder);
    f.Status(0, 97, 1, 500);
    ASSERT_EQ(f.Owner().battery, std::vector<double>{5.0}) << "the first value is always shown";
    const struct {
        int ad;
        double shown;
    } steps[] = {{515, 5.0}, {525, 5.25}, {499, 4.99}, {500, 4.99}, {700, 7.0}};
    int second = 1;
    for (const auto& s : steps) {
        f.Status(second++, 97, 1, s.ad);
        EXPECT_DOUBLE_EQ(f.Hub().GetLastRemainingTime(), s.shown) << s.ad;
        EXPECT_DOUBLE_EQ(f.Owner().battery.back(), s.shown) << s.ad;
    }
    // The owner is told of changes only: 5.0, 5.25, 4.99 and 7.0. The two values held back cause
    // no call.
    EXPECT_EQ(f.Owner().battery.size(), 4u);
}

// Checks the heads by their bytes with a separate Python reader, so a moved field is seen even if
// the C++ structure and its own reader agree with each other.
TEST(RecorderListener, ChannelHeadsHoldTheirFieldsAtTheirOffsets) {
    CFakeRecorder recorder("SN-0123456789012345678901234567890123456789", kDeviceJ8Pro);
    // The recorder's own calibration factors, not the channel table's K,
    // scale what it records: EOG 0.25 and flow 1.5 units per step.
    recorder.kValues = std::make_unique<QEL::VY7::Device::_IndexItemD>();
    // Every factor is set first, so that none is left undefined for the channels not looked at.
    // The neighbouring entries 6 and 7 then differ, which makes a factor taken from the wrong
    // place visible in the EOG head.
    std::fill(std::begin(recorder.kValues->factors), std::end(recorder.kValues->factors), 1.0f);
    recorder.kValues->factors[6] = 0.5f;
    recorder.kValues->factors[7] = 0.25f;
    recorder.kValues->factors[2] = 1.5f;
    CHubFixture f;
    // Longer than the 32-byte field in the head on purpose: 31 characters must remain, followed by
    // a zero byte.
    ASSERT_EQ(recorder.serial.size(), 43u);
    f.StartNight(recorder);
    // Closed before the files are read from outside, so that Python sees what the finished
    // recording holds.
    f.Listener().CloseRecording();
    const fs::path folder = f.Root() / "record" / "PC_RawData";
    const std::string script = R"(
import struct, sys
def head(path):
    with open(path, 'rb') as f:
        return f.read(512)
h = head(r')" + (folder / "Signal1.dat").string() +
                               R"(')
assert len(h) == 512
assert struct.unpack_from('<III', h, 0) == (0x35107438, 2, 512), struct.unpack_from('<III', h, 0)
assert struct.unpack_from('<i', h, 20)[0] == 0x60004, 'the model code, as a card import writes it'
serial = h[28:60]
assert serial[:31] == b'SN-0123456789012345678901234567', serial
assert serial[31] == 0, serial
assert struct.unpack_from('<iI', h, 92) == (3, 0x0A02)
assert struct.unpack_from('<HBB', h, 100) == (250, 2, 3)
coef, zoom = struct.unpack_from('<dd', h, 104)
assert zoom == 1.0 and abs(coef * zoom - 0.25) < 1e-9, (coef, zoom)
assert h[120:128] == b'EOG2-M2\0' and h[152:155] == b'uV\0'
assert struct.unpack_from('<iiii', h, 168) == (-1, -1, -1, -1)
assert struct.unpack_from('<ddd', h, 184) == (-1.0, -1.0, 0.0)
assert struct.unpack_from('<HBBBBB', h, 208) == (2026, 1, 10, 12, 0, 0), struct.unpack_from('<HBBBBB', h, 208)
assert struct.unpack_from('<HBBBBB', h, 216) == (2026, 1, 10, 12, 0, 0)
s = head(r')" + (folder / "Signal3.dat").string() +
                               R"(')
assert struct.unpack_from('<I', s, 96)[0] == 31 and struct.unpack_from('<H', s, 100)[0] == 1
flow = head(r')" + (folder / "Signal6.dat").string() +
                               R"(')
assert struct.unpack_from('<IH', flow, 96) == (6, 50)
assert struct.unpack_from('<dd', flow, 104) == (1.5, 1.0), struct.unpack_from('<dd', flow, 104)
print('ok')
)";
    // A failed assert ends Python with a non-zero code, and the final "ok" shows that the script
    // ran to its end.
    int exitCode = 0;
    const std::string out = RunPython(script, exitCode);
    EXPECT_EQ(exitCode, 0) << out;
    EXPECT_EQ(out, "ok\n");
}

TEST(RecorderListener, TheNightBelongsToTheRecorderWhoseStatusPacketStartedIt) {
    CFakeRecorder a("J8P-A", kDeviceJ8Pro);
    CFakeRecorder b("J8P-B", kDeviceJ8Pro);
    b.guid = "{GUID-B}";
    CHubFixture f;
    // A connects and leaves while the night has not started (state 1).
    f.Configure(a);
    // The channels are not ready, so this packet starts no night and recorder A gains no claim to
    // it.
    f.Status(-5);
    f.Hub().GetWnd().CloseTcp();
    ASSERT_EQ(f.Listener().GetRecordState(), CVY7Listener::kConnected);
    EXPECT_TRUE(f.Listener().GetRecorderSN().empty()) << "nobody owns a night before it starts";

    f.StartNight(b);
    ASSERT_EQ(f.Listener().GetRecordState(), CVY7Listener::kRecording);
    EXPECT_EQ(f.Listener().GetRecorderSN(), "J8P-B");
    EXPECT_EQ(f.Listener().GetRecorderGUID(), "{GUID-B}");
    // The owner must also stand in the files: the serial in a channel's head is the one of the
    // recorder that started the night, not of the first one connected.
    const auto* head = f.Listener().GetRecording().GetChannelFileHead(21);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(std::string(head->deviceId), "J8P-B");
    f.Second(1);

    // B loses its link; A comes back and is refused, once told to the technician.
    f.Hub().GetWnd().CloseTcp();
    ASSERT_EQ(f.Listener().GetRecordState(), CVY7Listener::kLinkLost);
    LogCapture log;
    // A second object with the same serial stands for a new connection. Both attempts are refused,
    // but the technician gets one alarm for the two, naming the refused recorder and the night's
    // own.
    CFakeRecorder again("J8P-A", kDeviceJ8Pro); // A's next connection
    for (CFakeRecorder* attempt : {&a, &again}) {
        f.Configure(*attempt);
        EXPECT_TRUE(attempt->closed);
    }
    EXPECT_EQ(f.Hub().GetWnd().GetActiveClient(), nullptr);
    EXPECT_GE(log.CountWarnings("J8P-A"), 1) << log.Dump();
    ASSERT_EQ(f.Owner().alarms.size(), 1u);
    EXPECT_NE(f.Owner().alarms[0].find("J8P-A"), std::string::npos) << f.Owner().alarms[0];
    EXPECT_NE(f.Owner().alarms[0].find("J8P-B"), std::string::npos) << f.Owner().alarms[0];

    // B returns after the loss and the night goes on.
    f.Configure(b);
    EXPECT_FALSE(b.closed);
    EXPECT_EQ(f.Listener().GetRecordState(), CVY7Listener::kLinkBack);
    f.MakeReady();
    f.Status(3);
    EXPECT_EQ(f.Listener().GetRecordState(), CVY7Listener::kRecording);
    EXPECT_EQ(f.Listener().GetRecorderSN(), "J8P-B");
}

// Seconds 0 to 5 are stored, then the link is down until 9. Seconds 6, 7 and 8 are lost, but the
// filled stretch begins at 5, since only 125 of its 250 EEG samples arrived: four seconds from 5.
TEST(RecorderListener, SecondsMissedWhileTheLinkWasDownAreFilledMarkedAndEveryChannelKeepsToTheIndex) {
    CFakeRecorder recorder("J8P-1", kDeviceJ8Pro);
    CHubFixture f;
    f.StartNight(recorder);
    for (int s = 1; s <= 5; ++s)
        f.Second(s);
    f.Status(5);    // repeated: no second twice
    f.Samples(125); // half of second 5 came before the link dropped
    f.Hub().GetWnd().CloseTcp();
    EXPECT_EQ(f.Listener().GetLastDeviceSecond(), 5) << "the last stored second survives the loss";

    f.Configure(recorder);
    f.MakeReady();
    f.Second(9);
    EXPECT_EQ(f.Listener().GetRecordState(), CVY7Listener::kRecording);
    EXPECT_EQ(DeviceIndex(f.Listener()), Range(0, 9));
    EXPECT_EQ(f.Listener().GetCounters().lost1Hz, 3);
    EXPECT_EQ(f.Listener().GetRecording().GetFilledStretches(),
              (std::vector<QEL::VY7::Buffer::CKXBuffer::FilledStretch>{{5, 4}}))
        << "seconds 6 to 8 were missed, and the second half of 5 is filler too";
    // Every waveform channel holds exactly the seconds before 9 (what came
    // before the status packet of 9 is no stored second); the status
    // channels hold second 9 too.
    for (const auto& [code, seconds] : HeldSeconds(f.Listener().GetRecording()))
        EXPECT_DOUBLE_EQ(seconds, code == 6 || code == CHubFixture::kEeg ? 9.0 : 10.0) << "channel " << code;

    // The marks must survive in the files, so the recording is closed and opened again by a
    // separate reader.
    f.Listener().CloseRecording();
    QEL::VY7::Buffer::CKXBuffer reread(10, 1, 0);
    ASSERT_EQ(
        reread.Open(f.Root() / "record" / "PC_RawData", QEL::VY7::Buffer::CKXBuffer::kModeRead, nullptr, 0),
        1);
    EXPECT_EQ(reread.GetFilledStretches(), (std::vector<QEL::VY7::Buffer::CKXBuffer::FilledStretch>{{5, 4}}))
        << "the mark is kept with the recording";
    int n = 0;
    const std::uint16_t* spo2 = reread.GetData(21, 5000, 10000, n);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(std::vector<int>(spo2, spo2 + n), std::vector<int>(4, 97)) << "filled with the last status";
    const std::uint16_t* eeg = reread.GetData(CHubFixture::kEeg, 6000, 9000, n);
    ASSERT_EQ(n, 750);
    // Three seconds at 250 Hz are 750 samples. The stored values are unsigned 16-bit ones, so
    // their zero is the middle of the range, 32768, and not 0.
    EXPECT_EQ(std::count(eeg, eeg + n, 32768), 750) << "a missed second of a waveform is the stored zero";
}

// The index may only go forward. With 10 stored, the recorder's 3, 4 and 5 are taken as 11, 12 and
// 13, a shift of 8 that is kept for the rest of the night.
TEST(RecorderListener, ARecorderClockThatComesBackEarlierNeverWritesIntoThePast) {
    CFakeRecorder recorder("J8P-1", kDeviceJ8Pro);
    CHubFixture f;
    RecordThenLoseLink(f, recorder, 10);
    f.Configure(recorder);
    LogCapture log;
    f.MakeReady();
    // Restarted: its clock says second 3 (and the PC clock follows it here).
    for (int s = 3; s <= 5; ++s)
        f.Second(s);
    EXPECT_EQ(DeviceIndex(f.Listener()), Range(0, 13)) << "10 is followed by 11, never by 3";
    EXPECT_EQ(f.Listener().GetLastDeviceSecond(), 13);
    EXPECT_EQ(log.CountWarnings("clock came back"), 1) << log.Dump();
    EXPECT_EQ(f.Owner().alarms.size(), 1u);
    // The earlier seconds are moved, not dropped as repeats; otherwise samples would be lost until
    // the clock had passed 10 again.
    EXPECT_EQ(f.Listener().GetCounters().same1Hz, 0);
    for (const auto& [code, seconds] : HeldSeconds(f.Listener().GetRecording()))
        EXPECT_GE(seconds, code == 6 || code == CHubFixture::kEeg ? 11.0 : 14.0) << "channel " << code;

    // A second loss with the moved clock continues in step.
    f.Hub().GetWnd().CloseTcp();
    f.Configure(recorder);
    f.MakeReady();
    // The shift still holds: 8 becomes 16. After 13 that leaves 14 and 15 to fill, the only two
    // lost seconds, as the first return filled none.
    f.Second(8);
    EXPECT_EQ(DeviceIndex(f.Listener()), Range(0, 16));
    EXPECT_EQ(f.Listener().GetCounters().lost1Hz, 2);
}

// The disk takes the heads and the first write-buffer time of every channel,
// then fills in the second (the 250 Hz channel's buffer does not fit).
constexpr std::int64_t kSmallDiskBytes = 20000;

TEST(RecorderListener, ADiskThatFillsIsAnAlarmAtOnceAndTheNightGoesOnOnceItTakesDataAgain) {
    CFakeRecorder recorder("J8P-1", kDeviceJ8Pro);
    CHubFixture f;
    f.StartNight(recorder);
    QEL::VY7::Buffer::CSmallDisk::Scope disk(kSmallDiskBytes);
    int s = 1;
    // The condition is checked before each second, so on leaving the loop `s` is the first second
    // not yet sent. The limit of 90 only ends the test if the disk never fills.
    for (; s <= 90 && !f.Listener().IsWriteFailing(); ++s)
        f.Second(s);
    ASSERT_TRUE(f.Listener().IsWriteFailing()) << "the disk never filled";
    ASSERT_EQ(f.Owner().alarms.size(), 1u);
    EXPECT_EQ(f.Owner().alarms[0].rfind("daq_alarm_recording_not_written", 0), 0u) << f.Owner().alarms[0];
    EXPECT_NE(f.Owner().alarms[0].find(std::strerror(ENOSPC)), std::string::npos) << f.Owner().alarms[0];
    EXPECT_EQ(f.Hub().IsRecordEnabled(), 0);
    // The index holds only seconds every channel holds, and does not grow while the disk is full.
    const std::vector<int> stored = DeviceIndex(f.Listener());
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored, Range(0, stored.back()));
    for (const auto& [code, seconds] : HeldSeconds(f.Listener().GetRecording()))
        EXPECT_GE(seconds, static_cast<double>(stored.size())) << "channel " << code;
    const int full = s;
    for (; s < full + 12; ++s)
        f.Second(s);
    EXPECT_EQ(DeviceIndex(f.Listener()), stored);
    EXPECT_EQ(f.Owner().alarms.size(), 1u) << "one alarm, not one a second";
    // The device clock is followed although nothing is stored; the gap can be measured from it
    // once writing works again.
    EXPECT_EQ(f.Listener().GetLastDeviceSecond(), s - 1) << "the night's clock goes on";

    // Space freed: at the next try the waiting bytes go and the night goes on
    // after a gap in the index; no filler takes the freed room.
    QEL::VY7::Buffer::CSmallDisk::Free(1 << 22);
    const int freed = s;
    // Writing is tried again only every so often, so the loop runs past one whole retry interval
    // before it expects success.
    for (; s < freed + CVY7Listener::kWriteRetrySeconds + 2; ++s)
        f.Second(s);
    EXPECT_FALSE(f.Listener().IsWriteFailing());
    const std::vector<int> index = DeviceIndex(f.Listener());
    ASSERT_GT(index.size(), stored.size());
    // The first second stored after the gap. If the index ended at 40 and went on at 60, seconds
    // 41 to 59 would be missing, and `lost` below would be 60 - 40 - 1 = 19.
    const int resumed = index[stored.size()];
    EXPECT_GE(resumed, full) << "the seconds the disk refused are not in the index";
    std::vector<int> expected = stored;
    for (const int second : Range(resumed, s - 1))
        expected.push_back(second);
    EXPECT_EQ(index, expected);
    for (const auto& stretch : f.Listener().GetRecording().GetFilledStretches())
        EXPECT_LE(stretch.firstSecond + stretch.seconds - 1, stored.back()) << "no filler in the gap";
    const int lost = resumed - stored.back() - 1;
    EXPECT_EQ(f.Listener().GetCounters().lostWrite, lost) << "each second not recorded counted once";
    // The index has no entry for the gap and no filler marks it, so a reader must find it from the
    // jump itself. Its end is open: the last millisecond before `resumed` is lost, `resumed` is
    // not.
    const auto lostTime = QEL::VY7::Buffer::CLostTime::Of(f.Listener().GetRecording());
    EXPECT_TRUE(lostTime.Contains(std::int64_t{stored.back() + 1} * 1000)) << "the gap is lost time";
    EXPECT_TRUE(lostTime.Contains(std::int64_t{resumed} * 1000 - 1));
    EXPECT_FALSE(lostTime.Contains(std::int64_t{resumed} * 1000));
    ASSERT_EQ(f.Owner().alarms.size(), 2u);
    EXPECT_EQ(f.Owner().alarms[1], "daq_alarm_recording_written_again " + std::to_string(lost));
    // Brings every channel and the index to the same number of whole seconds, which the checks
    // below compare.
    EXPECT_EQ(f.Listener().SettleRecording(), 1);
    const double settled = static_cast<double>(DeviceIndex(f.Listener()).size());
    EXPECT_GE(settled, static_cast<double>(index.size()) - 2.0)
        << "no more than the live filters' lag is cut";
    for (const auto& [code, seconds] : HeldSeconds(f.Listener().GetRecording()))
        EXPECT_DOUBLE_EQ(seconds, settled) << "channel " << code;
}

TEST(RecorderListener, ANightEndingOnAFullDiskLeavesEveryFileWithTheSameSecondsAndCountsTheRestLost) {
    CFakeRecorder recorder("J8P-1", kDeviceJ8Pro);
    CHubFixture f;
    f.StartNight(recorder);
    {
        // The limit lasts until the recording is settled and closed, so the end of the night also
        // meets the full disk. The files are read only after it is lifted.
        QEL::VY7::Buffer::CSmallDisk::Scope disk(kSmallDiskBytes);
        for (int s = 1; s <= 90; ++s)
            f.Second(s);
        ASSERT_TRUE(f.Listener().IsWriteFailing());
        // 0 and not 1, as the waiting data could not be written. Closing must still release the
        // folder's lock and leave files of equal length.
        EXPECT_EQ(f.Listener().SettleRecording(), 0);
        f.Listener().CloseRecording();
    }
    EXPECT_FALSE(QEL::VY7::Buffer::CRecordingLock::IsBeingRecorded(f.Root() / "record"));
    QEL::VY7::Buffer::CKXBuffer reread(100, 1, 0);
    ASSERT_EQ(
        reread.Open(f.Root() / "record" / "PC_RawData", QEL::VY7::Buffer::CKXBuffer::kModeRead, nullptr, 0),
        1)
        << reread.GetErrorText();
    int stored = 0;
    reread.GetDeviceTime(stored);
    EXPECT_GE(stored, 30) << "about the first write-buffer time reached the disk";
    EXPECT_TRUE(reread.GetShortFiles().empty());
    for (const auto& [code, seconds] : HeldSeconds(reread))
        EXPECT_DOUBLE_EQ(seconds, stored) << "channel " << code;
    // With `stored` seconds the last index is `stored - 1`, and 90 was the last second sent. For
    // 31 stored seconds that would be 0 to 30 kept and 60 lost.
    EXPECT_EQ(f.Listener().GetCounters().lostWrite, 90 - (stored - 1));
}

namespace {

// A night recorded up to `last`, a link down for `outage` of the recorder's
// seconds by the PC's clock, and the recorder back with its clock `ahead`
// of where that outage puts it.
struct ClockJumpCase {
    const char* name;
    int pcMsPerSecond; // 1000 in real time; less for a night played faster
    int last;
    int outage;
    int ahead;
    // The expected result, not an input: `last` + `outage` when a jump is refused, with `ahead`
    // added when it is accepted.
    int next; // the second the night continues at
    bool alarm;
};

class RecorderClockAfterALostLink : public testing::TestWithParam<ClockJumpCase> {};

} // namespace

// The recorder's clock is weighed against the time that passed on the PC, at the pace of this
// night. At 40 ms a second, an outage of 25 seconds takes one real second, yet the night must go
// on at 250 + 25 = 275 without an alarm.
TEST_P(RecorderClockAfterALostLink, ContinuesNoFurtherThanTheTimeTheLinkWasReallyDown) {
    const ClockJumpCase& c = GetParam();
    CFakeRecorder recorder("J8P-1", kDeviceJ8Pro);
    CHubFixture f;
    // Set before the night starts, so that the recorded part already runs at the pace by which the
    // outage is judged.
    f.SetPcMsPerSecond(c.pcMsPerSecond);
    RecordThenLoseLink(f, recorder, c.last);
    f.Configure(recorder);
    LogCapture log;
    // Set before the first packets of the new link, so the jump is there when the night resumes.
    f.SetRecorderAhead(c.ahead);
    f.MakeReady();
    f.Second(c.last + c.outage);
    f.Second(c.last + c.outage + 1);

    // Two seconds are sent after the return, so the index ends one past `next`. In the first case
    // that is 21, with filler over 9 to 19, a stretch of 11 seconds from 9.
    EXPECT_EQ(DeviceIndex(f.Listener()), Range(0, c.next + 1));
    // Filler stands in the missed seconds, in the last stored one, whose
    // samples come after its status packet, and at the end of the one before
    // it, whose last batch the channel buffers still held when the link went.
    EXPECT_EQ(f.Listener().GetRecording().GetFilledStretches(),
              (std::vector<QEL::VY7::Buffer::CKXBuffer::FilledStretch>{{c.last - 1, c.next - c.last + 1}}));
    EXPECT_EQ(f.Listener().GetCounters().lost1Hz, c.next - c.last - 1);
    EXPECT_EQ(log.CountWarnings("far ahead of"), c.alarm ? 1 : 0) << log.Dump();
    ASSERT_EQ(f.Owner().alarms.size(), c.alarm ? 1u : 0u);
    if (c.alarm) {
        EXPECT_NE(f.Owner().alarms[0].find("jumped ahead"), std::string::npos) << f.Owner().alarms[0];
    }
    for (const auto& [code, seconds] : HeldSeconds(f.Listener().GetRecording()))
        EXPECT_GE(seconds, c.next) << "channel " << code << " keeps to the index";
}

// Three seconds ahead is accepted, so 10 + 10 + 3 = 23. Two hours ahead is not: the night goes on
// at 20, and the technician is told.
INSTANTIATE_TEST_SUITE_P(
    RecorderListener, RecorderClockAfterALostLink,
    testing::Values(ClockJumpCase{"TwoHoursAheadAfterTenSeconds", 1000, 10, 10, 7200, 20, true},
                    ClockJumpCase{"AFewSecondsAheadIsTakenAsItIs", 1000, 10, 10, 3, 23, false},
                    ClockJumpCase{"InStepWithANightPlayedFaster", 40, 250, 25, 0, 275, false},
                    ClockJumpCase{"TwoHoursAheadOfANightPlayedFaster", 40, 250, 25, 7200, 275, true}),
    [](const testing::TestParamInfo<ClockJumpCase>& info) { return std::string(info.param.name); });
