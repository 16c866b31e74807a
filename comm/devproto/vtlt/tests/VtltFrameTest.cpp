// The ventilator frame: splitting and framing of outgoing messages, and on
// the way in resynchronisation, decryption, CRC check and joining of blocks.
// The other side is the simulator's codec, written apart from the client.

#include "comm/devproto/vtlt/CQelRealtime.h"
#include "comm/devproto/vtlt/CVtltSettings.h"
#include "comm/devproto/vtlt/VtltCommands.h"
#include "comm/devproto/vtlt/VtltMessages.h"
#include "comm/devproto/vtlt/tests/VtltTestSupport.h"
#include "foundation/utility/CCRC.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <deque>

using namespace QEL::Comm::Vtlt;
using namespace QEL::Comm::Vtlt::Test;
using QEL::Tools::VentilatorSim::CSimVtltCodec;
using QEL::Tools::VentilatorSim::CVentilatorSimulator;
using QEL::Tools::VentilatorSim::SimMessage;

namespace {

// Bytes 2 and 3 of the four-byte frame head hold the length, high byte first. It counts only what
// follows the head, so a whole frame is four bytes longer than this result. The caller must pass
// at least four bytes, as nothing is checked here.
int FrameLength(const Bytes& frame) {
    return (frame[2] << 8) | frame[3];
}

// The values climb by 7 and wrap at 256. As 7 is odd, the pattern repeats only after 256 bytes.
// Full plain blocks of 4074 bytes therefore begin at different points of it, and blocks joined in
// the wrong order would not compare equal.
Bytes Content(int n, int seed = 1) {
    Bytes content(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        content[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 7 + seed);
    return content;
}

// A message built by the client, sent in its codec, cut into its frames. The
// whole message leaves in one write, however many frames it takes.
std::vector<Bytes> SendThroughClient(CVtltTestLink& link, int codec, std::uint16_t command,
                                     const Bytes& content) {
    // Taking the id from the link advances its counter, which starts at 0, so the first message of
    // a fresh link carries id 0. The message stays the caller's after sending, hence the delete
    // below.
    CVtltMessage* message =
        CVtltMessage::Build(codec, command, 0x00010002, link.GetMsgID(), static_cast<int>(content.size()));
    message->WriteBytes(content.data(), static_cast<int>(content.size()));
    EXPECT_EQ(link.SendMessage(message), 1);
    delete message;
    EXPECT_EQ(link.SentFrames().size(), 1u) << "one write per message";
    const Bytes sent = link.TakeSent();
    std::vector<Bytes> frames;
    // The step comes from each frame's own length field, so the cut is right only if the client
    // wrote correct lengths. A length that runs past the end is clipped by std::min and ends the
    // loop, and the short frame then fails the size or decoding checks of the tests. Fewer than
    // four trailing bytes cannot hold a head and are left out.
    for (std::size_t at = 0; at + 4 <= sent.size();) {
        const std::size_t length =
            4 + static_cast<std::size_t>(FrameLength(Bytes(sent.begin() + at, sent.begin() + at + 4)));
        frames.emplace_back(sent.begin() + at, sent.begin() + std::min(sent.size(), at + length));
        at += length;
    }
    return frames;
}

// A client that went through the handshake with the simulator, and a codec
// holding the same session key to play the device's further frames.
class Handshaken : public ::testing::Test {
protected:
    // The window must be set before the exchange so that notifications have somewhere to go. The
    // session key exists in the simulator only after the exchange, so m_device can be given it
    // only then. The last step takes the handshake's own output out of the link, which keeps it
    // apart from what a test causes.
    void SetUp() override {
        m_link.GetNotifier().SetHwnd(m_owner.Hwnd());
        m_sim.Connect();
        Exchange(m_link, m_sim, &m_owner);
        ASSERT_TRUE(m_link.HasCommKey());
        ASSERT_TRUE(m_device.SetSessionKey(m_sim.GetSessionKey()));
        m_link.TakeSent();
    }

    // Frames go in back to back and the owner's queue is pumped once at the end, so records reach
    // the owner only after the last frame was fed. Counts are meaningful after this call, not
    // between frames.
    void FeedAll(const std::vector<Bytes>& frames) {
        for (const Bytes& frame : frames)
            m_link.Feed(frame);
        m_owner.Pump();
    }

    // A realtime message (106 content bytes) with its packet number, in blocks of `block` bytes.
    std::vector<Bytes> Realtime(std::uint32_t packet, std::uint32_t id, int block = 0, int codec = 2) {
        SimMessage m;
        m.codec = codec;
        m.command = Command::kRealtime;
        m.id = id;
        m.content = Content(106);
        // The packet number overwrites the first four content bytes, low byte first: packet 5
        // becomes 05 00 00 00. This is the reverse of the frame header, whose fields are
        // big-endian.
        for (int b = 0; b < 4; ++b)
            m.content[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(packet >> (8 * b));
        return m_device.Encode(m, block);
    }

    // Members are built in this order and destroyed in reverse, so the settings are in place
    // before the link is constructed, and both settings and owner outlive it.
    CTestSettings m_settings;
    COwner m_owner;
    CVtltTestLink m_link;
    CVentilatorSimulator m_sim{TestDevice(), {}};
    CSimVtltCodec m_device{ReadText(TestKeyPath("test-private.pem"))};
};

} // namespace

// The 22 bytes are 4 of head, 16 of header and 2 of CRC, and the length field counts the last 18.
// This is the smallest frame there can be, and other tests rely on the figure 18.
TEST(VtltFrame, PlainMessageWithoutContentIsOneFrameOfEighteenBytes) {
    CTestSettings settings;
    CVtltTestLink link;
    const auto frames = SendThroughClient(link, 0, 0x5568, {});
    ASSERT_EQ(frames.size(), 1u);
    const Bytes& f = frames[0];
    ASSERT_EQ(f.size(), 22u);
    EXPECT_EQ(f[0], 0x02);
    EXPECT_EQ(f[1], 0);
    EXPECT_EQ(FrameLength(f), 18);
    // Header: version 1.0, command, parameter, block 1 of 1, message id 0, then the CRC.
    const Bytes header{1, 0, 0x55, 0x68, 0, 1, 0, 2, 0, 1, 0, 1, 0, 0, 0, 0};
    EXPECT_EQ(Bytes(f.begin() + 4, f.begin() + 20), header);
    // The CRC covers the 16 header bytes but not the four-byte head, and is sent high byte first.
    // It is computed once by the simulator's codec and once by the client's CCRC, so an error in
    // one of them cannot hide behind itself.
    const std::uint16_t crc = CSimVtltCodec::Crc(f.data() + 4, 16);
    EXPECT_EQ(f[20], crc >> 8);
    EXPECT_EQ(f[21], crc & 0xFF);
    EXPECT_EQ(QEL::Util::CCRC::GetCRC1021H(f.data() + 4, 16, 0), crc);
}

// The codec a message is built with is not always the number written in the frame: codec 4 goes
// out as 1, while 0 and 2 keep their number. Hence the two fields.
struct SplitCase {
    const char* name;
    int codec;     // of the message
    int wireCodec; // on the wire
    int content;
    std::vector<int> blocks; // content bytes per frame
};

class VtltSplit : public ::testing::TestWithParam<SplitCase> {};

// The client splits and the independent device codec joins, so a pass means that both agree on
// block size, numbering, cipher and CRC.
TEST_P(VtltSplit, GoesAsBlocksOfOneMessageThatJoinBack) {
    const SplitCase& c = GetParam();
    CTestSettings settings;
    CVtltTestLink link;
    if (c.codec == 2) {
        // Codec 2 can send nothing without a session key. The key has 24 characters, the length of
        // a three-part Triple-DES key, and must equal the one given to the device below.
        ASSERT_EQ(link.SetCommKey("0123456789abcdefghijklmn"), 1);
    }
    // Using up id 0 here makes the expected id non-zero, so an id field that was never filled in
    // cannot pass the check.
    link.GetMsgID(); // the message gets id 1
    const Bytes content = Content(c.content);
    const auto frames = SendThroughClient(link, c.codec, Command::kUpdateSetup, content);
    ASSERT_EQ(frames.size(), c.blocks.size());

    CSimVtltCodec device(ReadText(TestKeyPath("test-private.pem")));
    device.SetSessionKey("0123456789abcdefghijklmn");
    std::vector<SimMessage> joined;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i][1], c.wireCodec);
        EXPECT_LE(FrameLength(frames[i]), 4092);
        // Checked before each frame is fed: the message may come out only with its last block,
        // never earlier.
        EXPECT_TRUE(joined.empty()) << i;
        device.Feed(frames[i].data(), frames[i].size(), joined);
    }
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(joined[0].command, Command::kUpdateSetup);
    EXPECT_EQ(joined[0].param, 0x00010002u);
    EXPECT_EQ(joined[0].id, 1u);
    EXPECT_EQ(joined[0].content, content);
    EXPECT_EQ(device.GetBadFrames(), 0);
    EXPECT_EQ(device.GetUnjoinedBlocks(), 0);
}

// Every block carries 18 bytes of header and CRC besides its content. A plain block of 4074 makes
// 4092, the length limit, and 32592 content bytes are exactly eight of them. A Triple-DES block of
// 4069 makes 4087, which rounds up to 4088, the largest multiple of 8 within the limit; 5000 bytes
// leave 931 for a second block. An RSA block of 99 makes 117 bytes of plain text, so 100 bytes
// spill one over. The 4069 case checks that a message that just fits gets no empty second block.
INSTANTIATE_TEST_SUITE_P(
    Codecs, VtltSplit,
    ::testing::Values(
        SplitCase{"RsaHundred", 4, 1, 100, {99, 1}},
        SplitCase{"PlainUploadChunk", 0, 0, 4 + 32588, {4074, 4074, 4074, 4074, 4074, 4074, 4074, 4074}},
        SplitCase{"TripleDesTwoBlocks", 2, 2, 5000, {4069, 931}},
        SplitCase{"TripleDesOneBlock", 2, 2, 4069, {4069}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VtltFrame, BlocksCarryIndexCountAndOneMessageId) {
    CTestSettings settings;
    CVtltTestLink link;
    const auto frames = SendThroughClient(link, 4, 0x1234, Content(100));
    ASSERT_EQ(frames.size(), 2u);
    CSimVtltCodec device(ReadText(TestKeyPath("test-private.pem")));
    // Read each frame's header without joining: decrypt through a fresh codec
    // that sees a lone block (index 1 of 2 waits, index 2 of 2 alone is not joined).
    std::vector<SimMessage> out;
    // The block fields are judged by their effect: the codec holds the first block back, and gives
    // out one message of 100 bytes once the second, with 99 + 1 split between them, has arrived.
    device.Feed(frames[0].data(), frames[0].size(), out);
    EXPECT_TRUE(out.empty());
    device.Feed(frames[1].data(), frames[1].size(), out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].content.size(), 100u);
}

// Codec 2 fails here because the link has no key yet, codecs 3 and 5 because there is no cipher
// for them. SendMessage reports 0 and writes nothing, not even a head, and the caller still has to
// delete the message.
TEST(VtltFrame, NoCipherOrNoKeyMeansNothingIsSent) {
    CTestSettings settings;
    CVtltTestLink link;
    for (int codec : {2, 3, 5}) {
        CVtltMessage* message = CVtltMessage::Build(codec, 0x5568, 0, 0, 0);
        EXPECT_EQ(link.SendMessage(message), 0) << codec;
        delete message;
    }
    EXPECT_TRUE(link.SentFrames().empty());
}

// ---- receiving --------------------------------------------------------------

// Heartbeats before the key are answered (command 9) and announced (6032): a
// visible effect of every frame the client takes.
class VtltReceive : public ::testing::Test {
protected:
    void SetUp() override { m_link.GetNotifier().SetHwnd(m_owner.Hwnd()); }

    // The frame is built from plain text with the wire codec given separately, which lets a test
    // spoil the CRC while head and length stay correct.
    Bytes Heartbeat(std::uint32_t id, bool badCrc = false) {
        SimMessage m;
        m.command = Command::kHeartbeat;
        m.id = id;
        return m_device.Frame(0, CSimVtltCodec::Plain(m), badCrc);
    }

    // Pumping comes first because notifications wait in the owner's queue until then. The count
    // runs from the start of the test, so a second call includes what the first one saw.
    int Answers() {
        m_owner.Pump();
        return m_owner.Count(WM_VTLT_GET_HEARTBEAT);
    }

    CTestSettings m_settings;
    COwner m_owner;
    CVtltTestLink m_link;
    CSimVtltCodec m_device;
};

TEST_F(VtltReceive, BytesBeforeTheFirstStartByteAreSkipped) {
    // None of these four bytes is 0x02, the start byte, so the search has to pass over them one by
    // one until it meets the heartbeat's head.
    Bytes bytes{0x00, 0xFF, 0x55, 0x03};
    const Bytes frame = Heartbeat(7);
    bytes.insert(bytes.end(), frame.begin(), frame.end());
    m_link.Feed(bytes);
    EXPECT_EQ(Answers(), 1);
    ASSERT_EQ(m_link.SentFrames().size(), 1u);
    EXPECT_EQ(m_link.SentFrames()[0][1], 0); // answered in the heartbeat's codec before the key
}

TEST_F(VtltReceive, FrameSplitByteByByteIsTakenWithItsLastByte) {
    const Bytes frame = Heartbeat(1);
    // The last byte is held back, and after every earlier one the count must still be 0. This
    // covers a read that ends inside the head as well as one that ends inside the body.
    for (std::size_t i = 0; i + 1 < frame.size(); ++i) {
        m_link.Feed(&frame[i], 1);
        ASSERT_EQ(Answers(), 0) << i;
    }
    m_link.Feed(&frame.back(), 1);
    EXPECT_EQ(Answers(), 1);
}

TEST_F(VtltReceive, TwoFramesInOneReadAreBothTaken) {
    Bytes bytes = Heartbeat(1);
    const Bytes second = Heartbeat(2);
    bytes.insert(bytes.end(), second.begin(), second.end());
    m_link.Feed(bytes);
    EXPECT_EQ(Answers(), 2);
}

struct BadHeadCase {
    const char* name;
    std::uint8_t codec;
    int length;
};

class VtltBadHead : public VtltReceive, public ::testing::WithParamInterface<BadHeadCase> {};

// Only a four-byte head is sent, with the good frame right behind it. A client that believed the
// head would wait for its body and swallow the heartbeat: with codec 3 and length 18, the next 18
// bytes would be taken from the good frame. The head must therefore be rejected before its body is
// awaited.
TEST_P(VtltBadHead, IsDroppedAndTheNextFrameTaken) {
    Bytes bytes{0x02, GetParam().codec, static_cast<std::uint8_t>(GetParam().length >> 8),
                static_cast<std::uint8_t>(GetParam().length)};
    const Bytes good = Heartbeat(3);
    bytes.insert(bytes.end(), good.begin(), good.end());
    m_link.Feed(bytes);
    EXPECT_EQ(Answers(), 1);
    EXPECT_EQ(m_link.GetBadHeadCount(), 1u);
}

// 4093 is one above the longest length allowed. The codec cases use 18, a valid length, so that
// the codec alone is the reason for the drop.
INSTANTIATE_TEST_SUITE_P(Heads, VtltBadHead,
                         ::testing::Values(BadHeadCase{"LengthAbove4092", 0, 4093},
                                           BadHeadCase{"Codec3", 3, 18}, BadHeadCase{"Codec5", 5, 18},
                                           BadHeadCase{"Codec255", 255, 18}),
                         [](const auto& info) { return std::string(info.param.name); });

// The first heartbeat has a proper head and length, so it gets as far as the CRC check. Of the two
// heartbeats only the second is announced, which shows that the failure costs no more than the
// frame it happened in.
TEST_F(VtltReceive, WrongCrcPostsCheckFailAndTheNextGoodFrameIsTaken) {
    Bytes bytes = Heartbeat(1, true);
    const Bytes good = Heartbeat(2);
    bytes.insert(bytes.end(), good.begin(), good.end());
    m_link.Feed(bytes);
    EXPECT_EQ(Answers(), 1);
    EXPECT_EQ(m_owner.Count(WM_VTLT_MSG_CHECK_FAIL), 1);
    EXPECT_EQ(m_link.GetCrcFailureCount(), 1u);
}

TEST_F(VtltReceive, ShortPlainTextOrFailedDecryptionPostsDecryptFail) {
    // 17 plain bytes; then a Triple-DES frame before any key; then RSA garbage.
    Bytes bytes{0x02, 0x00, 0x00, 17};
    // Each length stops its frame at the intended step: 17 is one short of header plus CRC, 24 is
    // a multiple of the 8-byte DES block, and 128 is one RSA block. The filler values are not
    // 0x02, so a search running through these bodies meets no false start. The codec byte 0x02 of
    // the Triple-DES head, if read as a start, would give the length 0x1822, or 6178, which is
    // above the limit.
    bytes.resize(bytes.size() + 17, 0x11);
    Bytes des{0x02, 0x02, 0x00, 24};
    des.resize(des.size() + 24, 0x22);
    Bytes rsa{0x02, 0x01, 0x00, 128};
    rsa.resize(rsa.size() + 128, 0x33);
    for (const Bytes* b : {&des, &rsa})
        bytes.insert(bytes.end(), b->begin(), b->end());
    const Bytes good = Heartbeat(2);
    bytes.insert(bytes.end(), good.begin(), good.end());
    m_link.Feed(bytes);
    EXPECT_EQ(Answers(), 1);
    EXPECT_EQ(m_owner.Count(WM_VTLT_MSG_DECRYPT_FAIL), 3);
}

// Blocks are numbered from 1, so valid fields satisfy 1 <= index <= count. Each case breaks one
// part of that rule.
struct BlockFieldCase {
    const char* name;
    std::uint16_t count;
    std::uint16_t index;
};

class VtltBlockFields : public VtltReceive, public ::testing::WithParamInterface<BlockFieldCase> {};

// The frame itself is well formed, so the message is lost only at the joining step, and the
// dropped-block counter must show it. Count 2 with index 3 must be dropped at once rather than
// kept waiting for other blocks.
TEST_P(VtltBlockFields, MeaninglessBlockFieldsDropTheMessage) {
    SimMessage m;
    m.command = Command::kHeartbeat;
    m.count = GetParam().count;
    m.index = GetParam().index;
    m_link.Feed(m_device.Frame(0, CSimVtltCodec::Plain(m)));
    EXPECT_EQ(Answers(), 0);
    EXPECT_EQ(m_link.GetDroppedBlockCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Fields, VtltBlockFields,
                         ::testing::Values(BlockFieldCase{"CountZero", 0, 1},
                                           BlockFieldCase{"IndexZero", 1, 0},
                                           BlockFieldCase{"IndexAboveCount", 2, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- round trips in each codec ----------------------------------------------

struct RoundTripCase {
    const char* name;
    int challengeCodec; // on the wire
    bool keyFirst;
    int replyCodec; // on the wire
};

class VtltRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// One challenge goes the whole way: encoded by the device, decoded and answered by the client, and
// decoded again by the device. The answer must return in the codec the challenge came in and with
// the same message id.
TEST_P(VtltRoundTrip, ChallengeIsAnsweredInTheExpectedCodec) {
    const RoundTripCase& c = GetParam();
    CTestSettings settings;
    CVtltTestLink link;
    CSimVtltCodec device(ReadText(TestKeyPath("test-private.pem")));
    const std::string key = "ABCDEFGHIJKLMNOPQRSTUVWX";
    device.SetSessionKey(key);
    // Setting the key directly puts the link in its state after a handshake without running one.
    // The device holds the same key in every case, but only codec 2 makes use of it.
    if (c.keyFirst) {
        ASSERT_EQ(link.SetCommKey(key.c_str()), 1);
    }
    SimMessage m;
    m.codec = c.challengeCodec;
    m.command = Command::kChallenge;
    m.id = 0x0A0B0C0D;
    // Two big-endian 32-bit numbers, 0x00000100 and 0x12345678. The expected reply holds
    // 0x00000101 and 0xEDCBA987, so a wrong byte order in either would show.
    m.content = {0x00, 0x00, 0x01, 0x00, 0x12, 0x34, 0x56, 0x78};
    link.Feed(device.Encode(m)[0]);
    const auto frames = link.SentFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0][1], c.replyCodec);
    std::vector<SimMessage> replies;
    device.Feed(frames[0].data(), frames[0].size(), replies);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].command, Command::kChallengeAnswer);
    EXPECT_EQ(replies[0].Param1(), 1);
    EXPECT_EQ(replies[0].Param2(), 0);
    EXPECT_EQ(replies[0].id, 0x0A0B0C0Du);
    // The test transformation: first + 1, second inverted; big-endian.
    EXPECT_EQ(replies[0].content, (Bytes{0x00, 0x00, 0x01, 0x01, 0xED, 0xCB, 0xA9, 0x87}));
}

INSTANTIATE_TEST_SUITE_P(Codecs, VtltRoundTrip,
                         ::testing::Values(RoundTripCase{"PlainBeforeKey", 0, false, 0},
                                           RoundTripCase{"RsaBeforeKey", 1, false, 1},
                                           RoundTripCase{"TripleDesAfterKey", 2, true, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VtltFrame, PublicKeyFramesReadWithTheWrongKeyFailToDecrypt) {
    CTestSettings settings;
    // This has to come after the test settings are constructed and before the exchange, so that
    // the client works with this public key while the simulator keeps its own private one.
    QEL::Comm::Vtlt::CVtltSettings::SetPublicKeyFile(std::string(SUITE_SOURCE_DIR) +
                                                     "/comm/devproto/vtlt/keys/VtltPublicKey.pem");
    COwner owner;
    CVtltTestLink link;
    link.GetNotifier().SetHwnd(owner.Hwnd());
    CVentilatorSimulator sim(TestDevice(), {});
    sim.Connect();
    Exchange(link, sim, &owner);
    // A device without the private half of the configured key is no ventilator of ours.
    EXPECT_FALSE(link.HasCommKey());
    EXPECT_FALSE(sim.IsAuthenticated());
    // Both frames fail; after the first, the search for the next start byte
    // runs through its cipher text, where a stray start byte followed by a
    // plausible head now and then swallows the second frame's head.
    const int failures = owner.Count(WM_VTLT_MSG_DECRYPT_FAIL);
    EXPECT_GE(failures, 1);
    EXPECT_LE(failures, 2);
}

// ---- split messages -----------------------------------------------------------

TEST_F(Handshaken, SplitMessageJoinsIntoOneRecord) {
    // The 106 content bytes in blocks of 40 make three frames of 40, 40 and 26 bytes. They must
    // give a single record, with no block counted as dropped.
    FeedAll(Realtime(5, 100, 40));
    ASSERT_EQ(m_owner.Count(WM_VTLT_GET_REALTIME), 1);
    EXPECT_EQ(m_link.GetDroppedBlockCount(), 0u);
}

TEST_F(Handshaken, LostMiddleBlockFollowedByANewMessageGivesOnlyTheNewMessage) {
    std::vector<std::uint32_t> packets;
    // The callback runs while FeedAll pumps and keeps only the packet number, not the record's
    // pointer. The numbers tell which message arrived, which a bare count could not.
    m_owner.onRecord = [&](const QEL::Win32::MSG& m) {
        packets.push_back(reinterpret_cast<CQelRealtime*>(m.lParam)->GetPacketNumber());
    };
    auto lost = Realtime(1, 100, 40);
    ASSERT_EQ(lost.size(), 3u);
    // Index 1 is the second block, so blocks 1 and 3 of message 100 arrive with a gap. They must
    // neither be joined nor get in the way of message 101.
    lost.erase(lost.begin() + 1);
    FeedAll(lost);
    FeedAll(Realtime(2, 101, 40));
    EXPECT_EQ(packets, std::vector<std::uint32_t>{2});
    EXPECT_GE(m_link.GetDroppedBlockCount(), 1u);
}

TEST_F(Handshaken, InterleavedBlocksOfTwoMessagesAreNotJoined) {
    const auto a = Realtime(1, 200, 40);
    const auto b = Realtime(2, 201, 40);
    // Block 2 of b arrives while block 1 of a is pending. It has the index expected next but
    // another message id, so it must not be joined, and it also ends a: the two remaining blocks
    // of a, though in order, no longer give a record.
    FeedAll({a[0], b[1], a[1], a[2]});
    EXPECT_EQ(m_owner.Count(WM_VTLT_GET_REALTIME), 0);
    // The reverse case: b lacks its own second block and a's stands in its place. Index and count
    // fit, so only the message id can tell that these three do not belong together.
    FeedAll({b[0], a[1], b[2]});
    EXPECT_EQ(m_owner.Count(WM_VTLT_GET_REALTIME), 0);
    EXPECT_GE(m_link.GetDroppedBlockCount(), 2u);
}

TEST_F(Handshaken, LaterBlockWithNothingPendingIsIgnored) {
    const auto a = Realtime(1, 300, 40);
    FeedAll({a[1], a[2]});
    EXPECT_EQ(m_owner.Count(WM_VTLT_GET_REALTIME), 0);
    // Without a first block there is nothing to attach to, so each of the two blocks is dropped
    // and counted on its own.
    EXPECT_EQ(m_link.GetDroppedBlockCount(), 2u);
    FeedAll(a); // the whole message still joins afterwards
    EXPECT_EQ(m_owner.Count(WM_VTLT_GET_REALTIME), 1);
}

TEST_F(Handshaken, NewFirstBlockClearsThePendingBlocks) {
    const auto a = Realtime(1, 400, 40);
    const auto b = Realtime(2, 401, 40);
    // The first block of b replaces the pending first block of a, so b joins as if a had never
    // begun. Only one message can be pending at a time.
    FeedAll({a[0], b[0], b[1], b[2]});
    EXPECT_EQ(m_owner.Count(WM_VTLT_GET_REALTIME), 1);
    FeedAll({a[1], a[2]}); // the rest of a has nothing to join
    EXPECT_EQ(m_owner.Count(WM_VTLT_GET_REALTIME), 1);
}

TEST_F(Handshaken, PlainFrameAfterTheKeyIsDroppedUnlessAllowed) {
    // Block size 0 and codec 0 give the realtime message in one plain frame. It is counted as
    // refused and gives no record, and the Triple-DES message after it shows that the link keeps
    // working.
    FeedAll(Realtime(1, 500, 0, 0));
    EXPECT_EQ(m_owner.Count(WM_VTLT_GET_REALTIME), 0);
    EXPECT_EQ(m_link.GetRefusedFrameCount(), 1u);
    FeedAll(Realtime(2, 501, 0, 2));
    EXPECT_EQ(m_owner.Count(WM_VTLT_GET_REALTIME), 1);
}

TEST(VtltFrame, PlainFramesAfterTheKeyAreTakenWhenTheSettingAllowsThem) {
    CTestSettings settings;
    QEL::Comm::Vtlt::CVtltSettings::SetPlainAfterKeyAllowed(true);
    COwner owner;
    CVtltTestLink link;
    link.GetNotifier().SetHwnd(owner.Hwnd());
    ASSERT_EQ(link.SetCommKey("ABCDEFGHIJKLMNOPQRSTUVWX"), 1);
    CSimVtltCodec device;
    SimMessage m;
    m.command = Command::kRealtime;
    m.content = Content(106);
    // The same message, id included, is fed twice and must give two records: a repeated message id
    // is not treated as a duplicate.
    for (int i = 0; i < 2; ++i)
        link.Feed(device.Encode(m)[0]);
    owner.Pump();
    EXPECT_EQ(owner.Count(WM_VTLT_GET_REALTIME), 2);
    EXPECT_EQ(link.GetRefusedFrameCount(), 0u);
}
