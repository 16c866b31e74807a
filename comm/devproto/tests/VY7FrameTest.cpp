/*
 * Pins the byte layout of the frames the client sends and the way it cuts incoming bytes back into
 * frames. Bytes enter a CTestLink through Feed; what it sends is read back with TakeSent, and what
 * it recognises shows in messages at a COwnerWindow and in the link's own counters. Message checks
 * need SetHwnd before Feed and Pump before counting. The reassembly streams are each cut in three
 * ways, because the result must not depend on how the bytes arrive.
 */
#include "comm/devproto/VY7Messages.h"
#include "comm/devproto/tests/TestLink.h"
#include "foundation/utility/CCRC.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace QEL::Comm::VY7;
using namespace QEL::Comm::VY7::Test;

// 0x31C3 tells the XMODEM variant, which starts from zero, from its relatives: the same digits
// give 0x29B1 when the register starts at 0xFFFF.
TEST(VY7Frame, CrcIsXmodem) {
    const std::string check = "123456789";
    EXPECT_EQ(QEL::Util::CCRC::GetCRC1021H(reinterpret_cast<const unsigned char*>(check.data()), 9, 0),
              0x31C3);
    // These are the first six bytes of a state request, so 0xCFC5 is also the checksum that closes
    // that frame, sent low byte first as C5 CF.
    const Bytes state = {0xA5, 0x5A, 0x01, 0x00, 0x00, 0x40};
    EXPECT_EQ(QEL::Util::CCRC::GetCRC1021H(state.data(), 6, 0), 0xCFC5);
}

TEST(VY7Frame, RequestsAreEncodedFieldByField) {
    CTestLink link;
    link.RequestState();
    // The command 0x0140 is split around the length: 01 at byte 2, the length at bytes 3 and 4
    // with the low byte first, 40 at byte 5. Content would follow, then the checksum.
    EXPECT_EQ(link.TakeSent(), (Bytes{0xA5, 0x5A, 0x01, 0x00, 0x00, 0x40, 0xC5, 0xCF}));
    link.StartAutoUpload(1);
    EXPECT_EQ(link.TakeSent(), (Bytes{0xA5, 0x5A, 0x03, 0x01, 0x00, 0x43, 0x01, 0xE6, 0x9A}));
    link.StartAutoUpload(0);
    // An argument of 0 leaves the content out altogether; it is not sent as a zero byte.
    EXPECT_EQ(link.TakeSent(), Frame(0x0343, {}));
    link.StopAutoUpload(0);
    EXPECT_EQ(link.TakeSent(), Frame(0x0344, {}));
    link.SetTime(2026, 3, 9, 22, 5, 7);
    EXPECT_EQ(link.TakeSent(), Frame(0x0240, {26, 3, 9, 22, 5, 7}));
    link.BiologicalCalibration(4, 1);
    EXPECT_EQ(link.TakeSent(), Frame(0x0242, {4, 1}));
    link.RecordData(1);
    link.RecordData(0);
    // Sent bytes pile up until TakeSent, so two calls before it give both frames back to back, in
    // call order.
    EXPECT_EQ(link.TakeSent(), [] {
        Bytes both = Frame(0x0342, {});
        const Bytes stop = Frame(0x0341, {});
        both.insert(both.end(), stop.begin(), stop.end());
        return both;
    }());
    link.ImpedanceDetection(0); // off restarts the upload instead
    EXPECT_EQ(link.TakeSent(), Frame(0x0343, {1}));
}

TEST(VY7Frame, StateRequestFedBackYieldsOneFrame) {
    CTestLink link;
    link.Feed(Bytes{0xA5, 0x5A, 0x01, 0x00, 0x00, 0x40, 0xC5, 0xCF});
    EXPECT_EQ(link.GetParsedFrameCount(), 1u);
    EXPECT_EQ(link.GetIgnoredFrameCount(), 1u); // a request is nothing the PC handles
}

// ---- reassembly: each case under several ways of cutting the stream ----

namespace {

// An impedance-detection reply posts its status byte as wParam, so the order
// of parsed frames shows in the messages.
Bytes Marker(std::uint8_t id) {
    return Frame(0x8345, {id});
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

struct ReassemblyCase {
    std::string name;
    Bytes stream;
    std::vector<int> markers; // wParams of 6335, in order
    int checkFailures;        // 6423 messages
};

std::vector<ReassemblyCase> Cases() {
    std::vector<ReassemblyCase> cases;
    cases.push_back({"OneFrame", Marker(1), {1}, 0});
    cases.push_back({"SeveralFrames", Join({Marker(1), Marker(2), Marker(3)}), {1, 2, 3}, 0});
    cases.push_back({"GarbageBeforeFrame", Join({Bytes{0x00, 0x5A, 0x13, 0xFF, 0x5A}, Marker(4)}), {4}, 0});
    cases.push_back({"LoneA5ThenOtherByte", Join({Bytes{0x11, 0xA5}, Bytes{0x22}, Marker(5)}), {5}, 0});
    // The header now declares 513 bytes and has to be given up at once: if that length were
    // believed, Marker(6) would be swallowed as content.
    Bytes oversized = Marker(9);
    oversized[3] = 0x01; // 513
    oversized[4] = 0x02;
    cases.push_back({"Length513", Join({oversized, Marker(6)}), {6}, 0});
    Bytes flipped = Marker(9);
    // Byte 6 is the only content byte. The length still fits, so just the checksum disagrees: one
    // failure, and the next frame survives.
    flipped[6] ^= 0x01;
    cases.push_back({"FlippedContentByte", Join({flipped, Marker(7)}), {7}, 1});
    // The header claims 6 + 300 + 2 = 308 bytes, which reach over all three markers into the
    // zeros. Only then can the checksum fail, and the search must resume inside the swallowed
    // bytes to find the markers.
    Bytes damaged = Frame(0x8345, Bytes(10, 0x42));
    damaged[3] = 44; // 300 = 0x012C
    damaged[4] = 1;
    cases.push_back({"DamagedLengthThenThreeFrames",
                     Join({damaged, Marker(1), Marker(2), Marker(3), Bytes(300, 0x00)}),
                     {1, 2, 3},
                     1});
    // A header that never completes is neither a frame nor a failure; the parser just keeps
    // waiting.
    cases.push_back({"TrailingGarbage", Join({Marker(8), Bytes{0xA5, 0x5A, 0x03}}), {8}, 0});
    return cases;
}

enum class Cut { Whole, ByteWise, Random };

struct Param {
    ReassemblyCase item;
    Cut cut;
};

std::vector<Param> Params() {
    std::vector<Param> params;
    for (const ReassemblyCase& item : Cases()) {
        // Eight streams by three cuts give 24 tests.
        for (Cut cut : {Cut::Whole, Cut::ByteWise, Cut::Random})
            params.push_back({item, cut});
    }
    return params;
}

class Reassembly : public ::testing::TestWithParam<Param> {};

} // namespace

TEST_P(Reassembly, YieldsTheFramesInOrder) {
    const Param& param = GetParam();
    COwnerWindow owner;
    CTestLink link;
    link.GetNotifier().SetHwnd(owner.Hwnd());
    const Bytes& stream = param.item.stream;
    // A fixed seed repeats the same chunk sizes, 1 to 9 bytes, in every run.
    std::mt19937 random(7);
    size_t at = 0;
    while (at < stream.size()) {
        size_t size = stream.size() - at;
        if (param.cut == Cut::ByteWise)
            size = 1;
        else if (param.cut == Cut::Random)
            size = std::min(size, static_cast<size_t>(1 + random() % 9));
        link.Feed(stream.data() + at, static_cast<int>(size));
        at += size;
    }
    owner.Pump();
    std::vector<int> markers;
    for (const auto& m : owner.Messages(WM_VY7_IMPEDANCE_DETECTION)) {
        markers.push_back(static_cast<int>(m.wParam));
        // The cast to the interface comes first because a base subobject may lie at another
        // address than the whole CTestLink.
        EXPECT_EQ(m.lParam, reinterpret_cast<QEL::Win32::LPARAM>(static_cast<CIVY7Client*>(&link)));
    }
    EXPECT_EQ(markers, param.item.markers);
    EXPECT_EQ(owner.Count(WM_VY7_MSG_CHECK_FAIL), param.item.checkFailures);
    EXPECT_EQ(link.GetCrcFailureCount(), static_cast<std::uint32_t>(param.item.checkFailures));
}

INSTANTIATE_TEST_SUITE_P(Cases, Reassembly, ::testing::ValuesIn(Params()),
                         [](const ::testing::TestParamInfo<Param>& info) {
                             const char* cut = info.param.cut == Cut::Whole      ? "Whole"
                                               : info.param.cut == Cut::ByteWise ? "ByteWise"
                                                                                 : "Random";
                             return info.param.item.name + "_" + cut;
                         });

TEST(VY7Frame, LoneTrailingA5JoinsTheNextBlock) {
    COwnerWindow owner;
    CTestLink link;
    link.GetNotifier().SetHwnd(owner.Hwnd());
    const Bytes frame = Marker(3);
    link.Feed(Bytes{0x10, 0x20, 0xA5});
    // Starts at the second byte, as the frame's A5 already went in at the end of the block before.
    link.Feed(Bytes(frame.begin() + 1, frame.end()));
    owner.Pump();
    ASSERT_EQ(owner.Count(WM_VY7_IMPEDANCE_DETECTION), 1);
}

TEST(VY7Frame, OversizedHeaderIsCountedWithoutCheckFailure) {
    COwnerWindow owner;
    CTestLink link;
    link.GetNotifier().SetHwnd(owner.Hwnd());
    // Bytes 3 and 4 read 0x0201 = 513. The header is refused before a checksum is looked at, hence
    // no failure message.
    link.Feed(Bytes{0xA5, 0x5A, 0x81, 0x01, 0x02, 0x40, 0x00, 0x00});
    owner.Pump();
    EXPECT_GE(link.GetBadHeaderCount(), 1u);
    EXPECT_EQ(owner.Count(WM_VY7_MSG_CHECK_FAIL), 0);
}
