/*
 * Follows the data frames from Feed to the pooled records an owner window receives, and checks the
 * field decoders and the pools' bookkeeping. A frame of the right content length fills a record,
 * which travels as the lParam of a posted message and returns to its pool once the owner has
 * pumped it, or at once if it cannot be posted. The pools are shared by every link in the process,
 * so the tests compare free counts with an earlier reading instead of fixed numbers.
 */
#include "comm/devproto/CCommBuffer.h"
#include "comm/devproto/CVY7EEGECGData.h"
#include "comm/devproto/CVY7EEGECGData24.h"
#include "comm/devproto/CVY7OtherData.h"
#include "comm/devproto/CVY7OtherData1Hz.h"
#include "comm/devproto/CVY7OtherData50Hz.h"
#include "comm/devproto/VY7Messages.h"
#include "comm/devproto/tests/TestLink.h"

#include <gtest/gtest.h>

using namespace QEL::Comm;
using namespace QEL::Comm::VY7;
using namespace QEL::Comm::VY7::Test;

namespace {

// The step 7 is odd, so no value repeats within 256 bytes and a shifted or swapped byte shows in
// the comparison. Values wrap: byte 37 is 37 * 7 + 1 = 260, stored as 4.
Bytes Pattern(int length) {
    Bytes bytes(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<std::uint8_t>(i * 7 + 1);
    return bytes;
}

// A client that has been through the chain: model J8 Plus, a channel configuration.
void Configure(CTestLink& link, std::uint8_t modelIndex = 1) {
    link.Feed(Frame(0x8111, {0, 0, modelIndex, 0}));
    link.Feed(Frame(0x8148, Bytes(32, 1)));
    // Drops what the client sent in answer to these two frames, so that a test sees only what its
    // own frames cause.
    link.TakeSent();
}

struct DataCase {
    const char* name;
    std::uint16_t command;
    int contentLength;
    QEL::Win32::UINT message;
};

class VY7DataFrame : public ::testing::TestWithParam<DataCase> {};

} // namespace

TEST_P(VY7DataFrame, RightLengthPostsOnePooledRecordOfItsKind) {
    const DataCase& c = GetParam();
    COwnerWindow owner;
    CTestLink link;
    link.GetNotifier().SetHwnd(owner.Hwnd());
    Configure(link);
    const Bytes content = Pattern(c.contentLength);
    int seen = 0;
    // Runs during Pump. The fields have to be compared here, because afterwards the record is back
    // in its pool and may be filled again.
    owner.onRecord = [&](const QEL::Win32::MSG& m) {
        ++seen;
        const unsigned char* got = nullptr;
        CIVY7Client* client = nullptr;
        switch (m.message) {
            case WM_VY7_EEG_ECG_DATA: {
                auto* r = reinterpret_cast<CVY7EEGECGData16*>(m.lParam);
                got = r->content;
                client = r->client;
                // The posted message holds the only reference.
                EXPECT_EQ(r->GetRefCount(), 1);
                break;
            }
            case WM_VY7_EEG_ECG_DATA24: {
                auto* r = reinterpret_cast<CVY7EEGECGData24*>(m.lParam);
                got = r->content;
                client = r->client;
                break;
            }
            case WM_VY7_OTHER_DATA: {
                auto* r = reinterpret_cast<CVY7OtherData*>(m.lParam);
                got = r->content;
                client = r->client;
                break;
            }
            case WM_VY7_OTHER_DATA_1HZ: {
                auto* r = reinterpret_cast<CVY7OtherData1Hz*>(m.lParam);
                got = r->content;
                client = r->client;
                EXPECT_GE(r->arrivalTime.wYear, 2024);
                break;
            }
            case WM_VY7_OTHER_DATA_50HZ: {
                auto* r = reinterpret_cast<CVY7OtherData50Hz*>(m.lParam);
                got = r->content;
                client = r->client;
                break;
            }
            default:
                // FAIL returns from the lambda, so the comparisons below never run with got still
                // null.
                FAIL() << m.message;
        }
        EXPECT_EQ(client, static_cast<CIVY7Client*>(&link));
        EXPECT_EQ(Bytes(got, got + c.contentLength), content);
    };
    link.Feed(Frame(c.command, content));
    // Frame gives this content a matching length and checksum, so it is the command's fixed
    // content length that rejects it.
    Bytes shorter = content;
    shorter.pop_back();
    link.Feed(Frame(c.command, shorter)); // one byte short: dropped
    Bytes longer = content;
    longer.push_back(0);
    link.Feed(Frame(c.command, longer)); // one byte over: dropped
    owner.Pump();
    EXPECT_EQ(owner.Count(c.message), 1);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(link.GetIgnoredFrameCount(), 2u);
    // A configured client takes the data without answering; an unconfigured one would have sent a
    // stop and a state request.
    EXPECT_TRUE(link.TakeSent().empty());
}

// Each length follows from the record's layout: EegEcg24 has a 2-byte counter and 16 samples of 3
// bytes, 2 + 48 = 50; Slow50Hz has 2 + 7 * 2 = 16.
INSTANTIATE_TEST_SUITE_P(Kinds, VY7DataFrame,
                         ::testing::Values(DataCase{"Status1Hz", 0xBF44, 18, WM_VY7_OTHER_DATA_1HZ},
                                           DataCase{"Slow50Hz", 0xBF43, 16, WM_VY7_OTHER_DATA_50HZ},
                                           DataCase{"EegEcg24", 0xBF42, 50, WM_VY7_EEG_ECG_DATA24},
                                           DataCase{"EegEcg16", 0xBF40, 160, WM_VY7_EEG_ECG_DATA},
                                           DataCase{"OtherChannels", 0xBF41, 88, WM_VY7_OTHER_DATA}),
                         [](const ::testing::TestParamInfo<DataCase>& info) { return info.param.name; });

TEST(VY7Records, FramesBeforeTheConfigurationStopTheUploadAndAskForTheState) {
    COwnerWindow owner;
    CTestLink link;
    link.GetNotifier().SetHwnd(owner.Hwnd());
    link.Feed(Frame(0xBF44, Bytes(18, 0)));
    EXPECT_EQ(link.SentFrames(), (std::vector<Bytes>{Frame(0x0344, {1}), Frame(0x0140, {})}));
    link.TakeSent();
    link.Feed(Frame(0xBF41, Bytes(88, 0)));
    // TakeSent emptied the bytes but not this list, so the first two frames are still in front and
    // the new ones stand at 2 and 3. This stop carries no content, unlike the first one.
    const auto frames = link.SentFrames();
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[2], Frame(0x0344, {}));
    EXPECT_EQ(frames[3], Frame(0x0140, {}));
    owner.Pump();
    EXPECT_EQ(owner.Count(WM_VY7_OTHER_DATA_1HZ), 0);
    EXPECT_EQ(owner.Count(WM_VY7_OTHER_DATA), 0);
}

TEST(VY7Records, SixteenBitFramesNeedAModelThatSendsThem) {
    // Index 1, the default of Configure, does get these frames through; the same content length is
    // dropped for 0 and 9.
    for (std::uint8_t model : {std::uint8_t{0}, std::uint8_t{9}}) {
        COwnerWindow owner;
        CTestLink link;
        link.GetNotifier().SetHwnd(owner.Hwnd());
        Configure(link, model);
        link.Feed(Frame(0xBF40, Bytes(160, 1)));
        owner.Pump();
        EXPECT_EQ(owner.Count(WM_VY7_EEG_ECG_DATA), 0) << int(model);
    }
}

TEST(VY7Records, DecodersReadFieldsLittleEndian) {
    CVY7OtherData1Hz status;
    // Worked through: EA 07 is 0x07EA = 2026, B8 0B is 0x0BB8 = 3000, and the last pair 10 01 is
    // 0x0110.
    const Bytes content = {0xEA, 0x07, 3, 9, 22, 5, 7, 0, 0xB8, 0x0B, 97, 0, 72, 0, 2, 0, 0x10, 0x01};
    std::copy(content.begin(), content.end(), status.content);
    EXPECT_EQ(status.GetYear(), 2026);
    EXPECT_EQ(status.GetSecond(), 7);
    EXPECT_EQ(status.GetBattery(), 3000);
    EXPECT_EQ(status.GetSpO2(), 97);
    EXPECT_EQ(status.GetPulse(), 72);
    EXPECT_EQ(status.GetPosition(), 2);
    EXPECT_EQ(status.GetCpap(), 0x110);

    CVY7EEGECGData24 eeg;
    eeg.content[0] = 0x34;
    eeg.content[1] = 0x12;
    // 24-bit two's complement: 0xFFFFFE has to be sign-extended to give -2, while 0x7FFFFF is the
    // largest positive sample.
    const std::uint8_t minusTwo[3] = {0xFE, 0xFF, 0xFF};
    const std::uint8_t big[3] = {0xFF, 0xFF, 0x7F};
    std::copy(minusTwo, minusTwo + 3, eeg.content + 2);
    // Sample 15 starts at 2 + 15 * 3 = 47, the last three of the 50 bytes.
    std::copy(big, big + 3, eeg.content + 2 + 45);
    EXPECT_EQ(eeg.GetCounter(), 0x1234);
    EXPECT_EQ(eeg.GetSample(0), -2);
    EXPECT_EQ(eeg.GetSample(15), 0x7FFFFF);
    // Positions outside 0 to 15 read as 0 and do not touch memory beyond the content.
    EXPECT_EQ(eeg.GetSample(16), 0);
    EXPECT_EQ(eeg.GetSample(-1), 0);

    CVY7OtherData50Hz slow;
    slow.content[14] = 0x01;
    slow.content[15] = 0x80;
    // Sample 6 lies at 2 + 6 * 2 = 14. These samples are unsigned, so 0x8001 stays 32769.
    EXPECT_EQ(slow.GetSample(6), 0x8001);
    EXPECT_EQ(slow.GetSample(7), 0);
}

TEST(VY7Pools, ReleasedRecordComesBackAsTheSameObjectWithItsOldContent) {
    auto* pool = CCommBuffer<CVY7OtherData50Hz>::GetInstance();
    CVY7OtherData50Hz* record = pool->GetBuffer();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetRefCount(), 1);
    record->content[0] = 0x5C;
    record->Retain();
    // Release tells whether this call gave the record back: 0 while another reference remains, 1
    // for the last.
    EXPECT_EQ(record->Release(), 0);
    EXPECT_EQ(record->Release(), 1);
    CVY7OtherData50Hz* again = pool->GetBuffer();
    EXPECT_EQ(again, record);
    EXPECT_EQ(again->GetRefCount(), 1);
    // The pool does not clear a record, so whoever takes one must fill all of its content.
    EXPECT_EQ(again->content[0], 0x5C);
    again->Release();
}

TEST(VY7Pools, TwoLinksShareOnePoolAndEveryRecordReturnsOnce) {
    auto* pool = CCommBuffer<CVY7EEGECGData24>::GetInstance();
    COwnerWindow owner;
    // Neither link is configured; the test relies on 0xBF42 frames being posted all the same.
    CTestLink first, second;
    first.GetNotifier().SetHwnd(owner.Hwnd());
    second.GetNotifier().SetHwnd(owner.Hwnd());
    // Warm the pool so later frames reuse records instead of making new ones.
    for (int i = 0; i < 4; ++i) {
        first.Feed(Frame(0xBF42, Bytes(50, 1)));
        second.Feed(Frame(0xBF42, Bytes(50, 2)));
    }
    owner.Pump();
    // Eight records were pending together before the pump, so the pool now holds at least that
    // many.
    const int free = pool->GetFreeCount();
    EXPECT_GE(free, 8);
    for (int i = 0; i < 4; ++i) {
        first.Feed(Frame(0xBF42, Bytes(50, 1)));
        second.Feed(Frame(0xBF42, Bytes(50, 2)));
    }
    EXPECT_EQ(pool->GetFreeCount(), free - 8); // all eight taken from the shared pool
    owner.Pump();
    EXPECT_EQ(pool->GetFreeCount(), free); // and each given back exactly once
}

TEST(VY7Pools, WithoutOwnerRecordsGoBackAtOnce) {
    auto* pool = CCommBuffer<CVY7OtherData50Hz>::GetInstance();
    CTestLink link;
    link.Feed(Frame(0xBF43, Bytes(16, 0)));
    // Read after one frame has passed through, so a record exists and the ten frames below can
    // reuse it.
    const int free = pool->GetFreeCount();
    EXPECT_GE(free, 1);
    for (int i = 0; i < 10; ++i)
        link.Feed(Frame(0xBF43, Bytes(16, 0)));
    EXPECT_EQ(pool->GetFreeCount(), free);

    QEL::Win32::HWND gone = nullptr;
    {
        COwnerWindow owner;
        // The handle outlives its window, which is destroyed at the end of this block.
        gone = owner.Hwnd();
    }
    link.GetNotifier().SetHwnd(gone); // posting fails: the record must not be lost
    link.Feed(Frame(0xBF43, Bytes(16, 0)));
    EXPECT_EQ(pool->GetFreeCount(), free);
}
