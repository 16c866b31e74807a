/*
 * Feeds samples into live channel buffers and compares what comes out, on a curve or in a channel
 * file, with values worked out separately. A typical test loads definitions into a set, fetches a
 * buffer by its code, gives its handler a curve or a file, switches display or recording on and
 * then appends samples, with or without packet numbers. Where the whole EEG stream is checked, the
 * expected values come from one pass over all raw samples, so an error at the seam between two
 * batches shows as a difference. Reset hands on the samples that do not yet fill a batch.
 */
#include "suitecommon/channels/CVY7ChannelRealtime.h"

#include "signalprep/CDealParaHandle.h"
#include "signalprep/SignalPrep.h"
#include "suitecommon/channels/tests/ChannelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

using namespace ChannelTest;

namespace {

constexpr std::uint32_t kEeg = 1025;
constexpr std::uint32_t kFlow = 6;
constexpr std::uint32_t kSpO2 = 21;

// A sine and a seven-step sawtooth ride on a large constant, which gives DC removal something to
// take out. The value depends on i alone, so tests can rebuild any part of the stream: RawAt(1) is
// 1500000 + 61.85 + 40, cut to 1500101.
int RawAt(int i) {
    return static_cast<int>(1500000 + 250 * std::sin(i * 0.25) + 40 * (i % 7));
}

// The chain's reference over a whole raw stream: compensation, DC removal, conversion.
std::vector<unsigned short> ConvertedStream(const std::vector<int>& raw, std::uint32_t code) {
    // The 33 taps match the history an EEG buffer keeps. The filter yields 33 values fewer than it
    // reads, so 333 raw samples give 300.
    std::vector<double> compensation(33);
    int order = 0;
    DataPrep_FirCoeDesign(0, 0, compensation.data(), &order, 8);
    std::vector<int> compensated(raw.size());
    int produced = 0;
    DataPrep_Filter_Int(raw.data(), static_cast<int>(raw.size()), compensation.data(), 33, compensated.data(),
                        &produced);
    compensated.resize(static_cast<std::size_t>(produced));
    // DC removal carries state from sample to sample. Here it starts fresh and sees the stream in
    // one call, while the live buffer must carry it over from batch to batch to reach the same
    // values.
    QEL::SignalPrep::CDealParaHandle state;
    std::vector<int> baseFree(compensated.size());
    DataPrep_RemoveDCNew(static_cast<int>(code), compensated.data(), baseFree.data(), produced, state.get());
    std::vector<unsigned short> converted(compensated.size());
    DataPrep_IntConvertUnShort(static_cast<int>(code), baseFree.data(), converted.data(), produced);
    return converted;
}

std::vector<int> PointValues(const CKXCurve* curve) {
    std::vector<int> values;
    for (const auto& p : curve->GetPoints())
        values.push_back(p.GetVAxisValue());
    return values;
}

} // namespace

TEST(LiveChannelsTest, A250HzChannelHandsOverFirstAt183SamplesGiving150Outputs) {
    CVY7ChannelRealtime set;
    ASSERT_EQ(set.LoadChannels({Definition(kEeg, 250)}), 1);
    auto* buffer = set.GetChannelByID(kEeg);
    ASSERT_NE(buffer, nullptr);
    // 65536 + 33: the history comes on top of the room for samples.
    EXPECT_EQ(buffer->capacity, 65569);
    EXPECT_EQ(buffer->history, 33);
    EXPECT_EQ(buffer->batch, 150);
    // The mark starts at 33 although nothing is stored yet, because the first 33 samples serve
    // only as history. The first hand-over therefore needs 33 + 150 = 183 samples.
    EXPECT_EQ(buffer->handled, 33);
    EXPECT_EQ(buffer->count, 0);
    EXPECT_TRUE(buffer->handler.IsCompensationOn());
    EXPECT_TRUE(buffer->handler.IsConversionOn());

    Curves curves;
    CKXCurve* curve = curves.Add(set.GetChannelInfo(kEeg));
    buffer->handler.SetCurve(curve);
    set.EnableDisplay(1);
    std::vector<int> raw;
    for (int i = 0; i < 182; ++i) {
        raw.push_back(RawAt(i));
        buffer->Append(raw.back());
    }
    EXPECT_FALSE(curve->HasPoints());
    EXPECT_EQ(set.IsAllReady(), 0);
    raw.push_back(RawAt(182));
    buffer->Append(raw.back());
    EXPECT_EQ(curve->GetPointCount(), 150);
    EXPECT_EQ(buffer->ready, 1);
    EXPECT_EQ(set.IsAllReady(), 1);

    // Later hand-overs carry the 33 samples before them: the stream stays whole.
    for (int i = 183; i < 333; ++i) {
        raw.push_back(RawAt(i));
        buffer->Append(raw.back());
    }
    // The second batch needs only 150 new samples, since its history is already there: 333 - 33 =
    // 300 points.
    ASSERT_EQ(curve->GetPointCount(), 300);
    const std::vector<unsigned short> expected = ConvertedStream(raw, kEeg);
    EXPECT_EQ(PointValues(curve), std::vector<int>(expected.begin(), expected.end()));
}

namespace {

struct SequenceCase {
    // Used as the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    // 0 fills a gap with the last stored sample, 1 with the buffer's fillValue.
    int fillMode;
    std::vector<std::pair<unsigned short, int>> packets;
    std::vector<int> stored;
    // Counts packets whose number steps backwards; a repeated number is dropped without being
    // counted.
    int late;
};

class SequenceTest : public testing::TestWithParam<SequenceCase> {};

} // namespace

TEST_P(SequenceTest, NumberedPacketsFillForwardGapsAndDropRepeatedAndLateOnes) {
    const SequenceCase& c = GetParam();
    CVY7ChannelRealtime set;
    set.LoadChannels({Definition(kFlow, 50)});
    auto* buffer = set.GetChannelByID(kFlow);
    ASSERT_NE(buffer, nullptr);
    buffer->fillMode = c.fillMode;
    buffer->fillValue = 7;
    for (const auto& [sequence, value] : c.packets)
        buffer->AppendWithSequence(sequence, value);
    EXPECT_EQ(std::vector<int>(buffer->samples.get(), buffer->samples.get() + buffer->count), c.stored);
    EXPECT_EQ(buffer->latePackets, c.late);
}

// The step is taken modulo 65536. From 10 to 13 it is 3, so two samples are filled in; from 65535
// to 1 it is 2, so one is. A step of 32768, half the range, already counts as backwards. A dropped
// packet does not become the new reference: after 10 and a late 9, number 11 is still one step on
// and adds no fill.
INSTANTIATE_TEST_SUITE_P(
    Packets, SequenceTest,
    testing::Values(
        SequenceCase{"JumpOfThreeRepeatsTheLastSample", 0, {{10, 100}, {13, 200}}, {100, 100, 100, 200}, 0},
        SequenceCase{"JumpOfThreeStoresTheFillValue", 1, {{10, 100}, {13, 200}}, {100, 7, 7, 200}, 0},
        SequenceCase{"RepeatedNumberIsDropped", 0, {{10, 100}, {10, 200}, {11, 300}}, {100, 300}, 0},
        SequenceCase{"StepBackwardsIsDroppedAndCounted", 0, {{10, 100}, {9, 200}, {11, 300}}, {100, 300}, 1},
        SequenceCase{"StepOf32768IsLate", 0, {{0, 1}, {32768, 2}, {1, 3}}, {1, 3}, 1},
        SequenceCase{"NumberWrapsForward", 0, {{65534, 1}, {65535, 2}, {1, 3}}, {1, 2, 2, 3}, 0}),
    [](const testing::TestParamInfo<SequenceCase>& info) { return std::string(info.param.name); });

TEST(LiveChannelsTest, AGapLongerThanTheFreeRoomIsFilledAcrossAHandOverWithoutLosingSamples) {
    CVY7ChannelRealtime set;
    set.LoadChannels({Definition(kFlow, 50)});
    auto* buffer = set.GetChannelByID(kFlow);
    Curves curves;
    CKXCurve* curve = curves.Add(set.GetChannelInfo(kFlow));
    buffer->handler.SetCurve(curve);
    set.EnableDisplay(1);
    for (int i = 0; i < 65530; ++i)
        buffer->AppendWithSequence(static_cast<unsigned short>(i), RawAt(i));
    // 19 packets lost: the number wraps past 65535 to 13.
    buffer->AppendWithSequence(static_cast<unsigned short>((65529 + 20) & 0xFFFF), RawAt(0));
    // 65530 samples, 19 fills and the new packet make 65550. The write position started again
    // after 65536 of them, part-way through the gap, which leaves 14.
    EXPECT_EQ(buffer->count, 14);
    set.Reset();
    EXPECT_EQ(curve->GetPointCount(), 65530 + 20);
    EXPECT_EQ(buffer->count, 0);
    EXPECT_EQ(buffer->ready, 0);
    EXPECT_EQ(buffer->sequenceKnown, 0);
}

TEST(LiveChannelsTest, ASlowChannelHandsEverySampleOverAtOnce) {
    CVY7ChannelRealtime set;
    set.LoadChannels({Definition(kSpO2, 1)});
    auto* buffer = set.GetChannelByID(kSpO2);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->capacity, 1);
    EXPECT_EQ(buffer->history, 0);
    EXPECT_EQ(buffer->batch, 1);
    EXPECT_FALSE(buffer->handler.IsConversionOn());
    EXPECT_FALSE(buffer->handler.IsNotchOn());
    Curves curves;
    CKXCurve* curve = curves.Add(set.GetChannelInfo(kSpO2));
    buffer->handler.SetCurve(curve);
    set.EnableDisplay(1);
    for (int value : {97, 96, 95}) {
        buffer->Append(value);
        EXPECT_EQ(curve->GetPoints().back().GetVAxisValue(), value);
    }
    EXPECT_EQ(curve->GetPointCount(), 3);
    // One sample a second puts the third point at 2 x 1000 ms.
    EXPECT_EQ(curve->GetPoints()[2].GetHAxisValue(), 2000);
}

TEST(LiveChannelsTest, TheSetSwitchesResetsAndNarrowsAllChannels) {
    CVY7ChannelRealtime set;
    EXPECT_EQ(set.IsAllReady(), 1) << "no buffer is all ready";
    // Starts at -1 so that the 0 below can only come from the call.
    int count = -1;
    EXPECT_EQ(set.GetProtocolIDs(count), nullptr);
    EXPECT_EQ(count, 0);

    ASSERT_EQ(set.LoadChannels(
                  {Definition(kEeg, 250), Definition(kFlow, 50), Definition(kSpO2, 1), Definition(4370, 0)}),
              3)
        << "a channel without a rate is refused";
    EXPECT_EQ(set.GetChannelInfo(4370), nullptr);
    EXPECT_EQ(set.GetChannelByID(4370), nullptr);

    set.EnableRecord(1);
    set.EnableDisplay(1);
    EXPECT_EQ(set.IsRecordEnabled(), 1);
    for (std::uint32_t code : {kEeg, kFlow, kSpO2}) {
        EXPECT_EQ(set.GetChannelByID(code)->handler.IsRecordEnabled(), 1);
        EXPECT_EQ(set.GetChannelByID(code)->handler.IsDisplayEnabled(), 1);
    }
    // One SpO2 sample and 30 flow samples make those two channels ready, so the EEG channel alone
    // holds the set back until its 183rd sample. At 50 Hz, 30 samples span 0.6 s, as 150 do at 250
    // Hz.
    set.GetChannelByID(kSpO2)->Append(95);
    for (int i = 0; i < 30; ++i)
        set.GetChannelByID(kFlow)->AppendWithSequence(static_cast<unsigned short>(i), RawAt(i));
    EXPECT_EQ(set.IsAllReady(), 0);
    for (int i = 0; i < 183; ++i)
        set.GetChannelByID(kEeg)->AppendWithSequence(static_cast<unsigned short>(i), RawAt(i));
    EXPECT_EQ(set.IsAllReady(), 1);

    // One sample past the hand-over, so Reset meets a batch that has only begun.
    set.GetChannelByID(kEeg)->AppendWithSequence(183, RawAt(183));
    set.Reset();
    EXPECT_EQ(set.IsAllReady(), 0);
    const auto* eeg = set.GetChannelByID(kEeg);
    EXPECT_EQ(eeg->handled, 33);
    EXPECT_EQ(eeg->count, 0);
    EXPECT_EQ(eeg->sequenceKnown, 0);
    EXPECT_EQ(eeg->handler.GetDisplayFill(), 0);
    EXPECT_EQ(eeg->handler.IsContinuing(), 0);

    set.SetTime(90000);
    // The EEG channel's clock is set back 16 samples of 4 ms, to 89936 ms; 16 is the middle index
    // of its 33 taps. The SpO2 channel keeps no history and takes the time unchanged.
    EXPECT_EQ(eeg->handler.GetTime(), 90000 - 16 * 4);
    EXPECT_EQ(set.GetChannelByID(kSpO2)->handler.GetTime(), 90000);

    // The IDs come back in the order of this list, not in the order of loading, where EEG came
    // before flow.
    const std::uint32_t protocol[] = {kFlow, 9999, kEeg};
    set.FilterChannelByProtocol(protocol, 3);
    const std::uint32_t* ids = set.GetProtocolIDs(count);
    ASSERT_EQ(count, 2) << "a code without a definition is left out";
    EXPECT_EQ(ids[0], kFlow);
    EXPECT_EQ(ids[1], kEeg);
    EXPECT_EQ(set.GetChannelByID(kSpO2), nullptr);
    EXPECT_NE(set.GetChannelInfo(kSpO2), nullptr) << "definitions stay";
    EXPECT_EQ(set.GetChannelInfo(9999), nullptr);
    // An empty list removes every buffer; it does not mean "no filter".
    set.FilterChannelByProtocol(nullptr, 0);
    EXPECT_EQ(set.GetChannelByID(kFlow), nullptr);
    EXPECT_EQ(set.GetChannelByID(kEeg), nullptr);
}

// Recorder packets → channel buffer → compensation, DC removal, conversion →
// channel file: the file holds the converted stream of every forward sample,
// gap fills included, late and repeated packets left out.
TEST(LiveChannelsTest, NumberedPacketsReachTheChannelFileAsTheConvertedStream) {
    Scratch scratch;
    const FileDataHead head = Head(kEeg, 250);
    CKXBuffer recording(0, 60, 0);
    ASSERT_TRUE(recording.Open(scratch.Root() / "rec", CKXBuffer::kModeCreate, &head, 1));

    CVY7ChannelRealtime set;
    set.LoadChannels({Definition(kEeg, 250)});
    auto* buffer = set.GetChannelByID(kEeg);
    buffer->handler.SetFile(recording.GetChannelByID(kEeg));
    set.EnableRecord(1);

    std::vector<int> forward;
    unsigned short sequence = 0;
    // The loop sends 1000 forward samples and the gap adds one, so forward ends with 1001. The
    // late and the repeated packet carry the values 1 and 2, far from the signal, so storing
    // either would upset the comparison.
    for (int i = 0; i < 1000; ++i, ++sequence) {
        if (i == 400)
            buffer->AppendWithSequence(static_cast<unsigned short>(sequence - 5), 1); // late
        if (i == 600)
            buffer->AppendWithSequence(static_cast<unsigned short>(sequence - 1), 2); // repeated
        if (i == 800) {
            ++sequence; // one packet lost: the last sample stands in for it
            forward.push_back(forward.back());
        }
        buffer->AppendWithSequence(sequence, RawAt(i));
        forward.push_back(RawAt(i));
    }
    // 1001 samples less 33 of history are six batches of 150 and 68 left over. Reset hands on
    // those 68, so it must run while the recording is still open.
    set.Reset();
    recording.Close();
    // The count survives Reset. The repeated packet is not in it.
    EXPECT_EQ(buffer->latePackets, 1);

    CKXBuffer reader(10, 0, 0);
    ASSERT_TRUE(reader.Open(scratch.Root() / "rec", CKXBuffer::kModeRead, nullptr, 0));
    CKXChannel* file = reader.GetChannelByID(kEeg);
    ASSERT_NE(file, nullptr);
    const std::vector<unsigned short> expected = ConvertedStream(forward, kEeg);
    // Each converted value takes two bytes: 968 values make 1936 bytes after the head.
    int length = static_cast<int>(expected.size()) * 2;
    const unsigned char* bytes = file->Read(FileDataHead::kSize, length);
    ASSERT_NE(bytes, nullptr);
    ASSERT_EQ(length, static_cast<int>(expected.size()) * 2);
    // Values are stored low byte first, so they are put together by hand, whatever the byte order
    // of the machine.
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(bytes[2 * i] | bytes[2 * i + 1] << 8, expected[i]) << "at stored sample " << i;
    EXPECT_EQ(file->GetLength(), FileDataHead::kSize + length) << "nothing more was stored";
}
