// The RQ600 client on a recording link: frames, the start-up chain, the index,
// detailed downloads and what damaged or over-long replies do.

#include "comm/devproto/rq/CRQ600Client.h"
#include "comm/devproto/rq/RQ600Messages.h"
#include "comm/devproto/rq/tests/RQTestLink.h"
#include "tools/src/rq-recorder/CRqMemoryImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

using namespace QEL::Comm::RQ600;
using namespace QEL::Comm::RQ::Test;
using QEL::RQ600::Device::_UserRecordIndex;
using QEL::Tools::RqSim::CRqSimulator;

namespace {

using Link = CRQTestLink<CRQ600Client>;

// Expected requests and fed replies are framed by the simulator, so the client is compared with a
// second builder instead of with itself. The literal flag frame in the request cases is the one
// check that does not depend on it.
Bytes Frame(std::uint16_t command, const Bytes& content) {
    return CRqSimulator::Rq600Frame(command, content);
}

Bytes Sector(std::uint8_t fill) {
    return Bytes(512, fill);
}

// An index sector with entries at the given slots.
struct Entry {
    // Slots count through the sixteen sectors, sixteen entries of 32 bytes in each, so they run
    // from 0 to 255. Slot 20 is entry 4 of sector 1, at byte 128.
    int slot;
    // The tests expect entries marked 0x3F and 0x1F to be listed, and those marked 0x2F or left at
    // 0xFF to be passed over.
    std::uint8_t mark;
    std::uint16_t serial;
    std::uint16_t flags = 0;
    std::uint16_t seconds = 0;
    // A byte address on the recorder, not a sector number: 1024 is the start of sector 2.
    std::uint32_t address = 0;
    // Bytes to skip in front of the data. The downloads below expect 0xFFFF to count as a head of
    // 32 bytes.
    std::uint16_t head = 0xFFFF;
};

// Starts from sixteen sectors of 0xFF, so slots nobody names look unused. The slot is not range
// checked; one above 255 would index past the vector.
std::vector<Bytes> IndexSectors(const std::vector<Entry>& entries) {
    std::vector<Bytes> sectors(16, Sector(0xFF));
    for (const Entry& e : entries) {
        Bytes& s = sectors[static_cast<size_t>(e.slot / 16)];
        const size_t at = static_cast<size_t>(e.slot % 16) * 32;
        // Clears the whole entry first, so that bytes not set below read as 0 and not as the 0xFF
        // of an unused slot.
        std::fill(s.begin() + static_cast<std::ptrdiff_t>(at),
                  s.begin() + static_cast<std::ptrdiff_t>(at + 32), 0);
        s[at] = e.mark;
        s[at + 6] = e.seconds & 0xFF;
        s[at + 7] = e.seconds >> 8;
        // Low byte first, like the other fields: 0x01FFFE00 is stored as 00 FE FF 01.
        for (int i = 0; i < 4; ++i)
            s[at + 8 + static_cast<size_t>(i)] = static_cast<std::uint8_t>(e.address >> (8 * i));
        s[at + 12] = e.serial & 0xFF;
        s[at + 13] = e.serial >> 8;
        s[at + 14] = e.flags & 0xFF;
        s[at + 15] = e.flags >> 8;
        s[at + 18] = e.head & 0xFF;
        s[at + 19] = e.head >> 8;
    }
    return sectors;
}

class RQ600Client : public ::testing::Test {
protected:
    // The window has to be known before the first reply, because the tests count the messages that
    // replies post to it.
    void SetUp() override { m_link.GetNotifier().SetHwnd(m_owner.Hwnd()); }

    // Uses command 0x0402 even where the flag is awaited, whose request carries 0x0106. The client
    // is thus expected to tell replies apart by its state. Pumping here lets a test count messages
    // as soon as this returns.
    void Reply(const Bytes& content) {
        m_link.Feed(Frame(0x0402, content));
        m_owner.Pump();
    }

    // Runs the chain up to a read index of these entries.
    void ReadIndex(const std::vector<Entry>& entries) {
        m_link.OnConnected();
        Reply(Bytes(136, 0x11));
        Reply(Sector(0x22));
        for (const Bytes& sector : IndexSectors(entries))
            Reply(sector);
        // Drops the 18 requests of the chain, so that a later look at the sent frames shows the
        // download's reads alone.
        m_link.TakeSent();
    }

    // Keeps the client's own order, so comparisons also check the sorting. No index gives an empty
    // list.
    std::vector<std::uint16_t> IndexSerials() {
        int count = 0;
        const _UserRecordIndex* index = m_link.GetIndex(count);
        std::vector<std::uint16_t> serials;
        for (int i = 0; i < count; ++i)
            serials.push_back(index[i].Serial());
        return serials;
    }

    // Copies the buffer, since a later reply may add to it. A null pointer becomes an empty
    // result.
    Bytes Detailed() {
        int length = 0;
        const unsigned char* data = m_link.GetDetailed(length);
        return data == nullptr ? Bytes{} : Bytes(data, data + length);
    }

    // Declared before the link so that it is destroyed after it; the link's notifier holds this
    // window's handle.
    COwnerWindow m_owner;
    Link m_link;
};

struct FrameCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    std::string name;
    std::function<void(CRQ600Client&)> request;
    Bytes expected;
};

class RQ600Frames : public ::testing::TestWithParam<FrameCase> {};

// Sector number 0x0210 (528), low byte first, then 512 data bytes. The cast wraps, so byte 256 is
// 0 again, just as in the block that the PatientWrite case fills.
Bytes WriteContent() {
    Bytes content{0x10, 0x02};
    for (int i = 0; i < 512; ++i)
        content.push_back(static_cast<std::uint8_t>(i));
    return content;
}

} // namespace

// The requests are made on a link that was never connected, so the one frame found must come from
// the request itself and not from the chain.
TEST_P(RQ600Frames, AreBuiltWithSumAndEndByte) {
    Link link;
    GetParam().request(link);
    ASSERT_EQ(link.Sent().size(), 1u);
    EXPECT_EQ(link.Sent()[0], GetParam().expected);
}

// The flag request is written out to pin the layout. Its check byte is the low byte of the sum of
// everything before it: A5+01+02+00+06+FC+01 is 0x1AB, hence AB. Sector numbers go low byte first,
// and the year is sent without its century, 2024 as 24.
INSTANTIATE_TEST_SUITE_P(
    Requests, RQ600Frames,
    ::testing::Values(
        FrameCase{"Flag",
                  [](CRQ600Client& c) { c.RequestFlag(); },
                  {0xA5, 0x01, 0x02, 0x00, 0x06, 0xFC, 0x01, 0xAB, 0x55}},
        FrameCase{"Patient", [](CRQ600Client& c) { c.RequestPatientInfo(); }, Frame(0x0402, {0x10, 0x02})},
        FrameCase{"Index", [](CRQ600Client& c) { c.RequestIndex(); }, Frame(0x0402, {0x40, 0x02})},
        FrameCase{"ClockYear2024", [](CRQ600Client& c) { c.SetTime(2024, 3, 9, 22, 15, 30); },
                  Frame(0x0205, {24, 3, 9, 22, 15, 30})},
        FrameCase{"PatientWrite",
                  [](CRQ600Client& c) {
                      QEL::RQ1000::Device::PatientInfo block;
                      for (int i = 0; i < QEL::RQ1000::Device::PatientInfo::kSize; ++i)
                          block.bytes[i] = static_cast<unsigned char>(i);
                      c.RegisterPatientInfo(&block);
                  },
                  Frame(0x0602, WriteContent())}),
    [](const auto& info) { return info.param.name; });

TEST_F(RQ600Client, ChainsFlagPatientAndIndexAndOrdersTheEntriesInUse) {
    m_link.OnConnected();
    EXPECT_EQ(m_link.GetState(), CRQ600Client::kStateFlag);
    // One byte short of the 136 that a flag reply must have.
    Reply(Bytes(135, 0x11));
    EXPECT_EQ(m_owner.Count(WM_RQ600_GET_FLAG), 0) << "a flag reply of the wrong size is ignored";
    EXPECT_EQ(m_link.GetFlag(), nullptr);
    Reply(Bytes(136, 0x11));
    ASSERT_NE(m_link.GetFlag(), nullptr);
    EXPECT_EQ(m_link.GetFlag()->bytes[135], 0x11);
    EXPECT_EQ(m_owner.Count(WM_RQ600_GET_FLAG), 1);
    Reply(Sector(0x22));
    ASSERT_NE(m_link.GetPatientInfo(), nullptr);
    EXPECT_EQ(m_link.GetPatientInfo()->bytes[511], 0x22);
    EXPECT_EQ(m_link.GetPatientInfo()->bytes[512], 0x00) << "the rest of the block is zeroed";
    EXPECT_EQ(m_owner.Count(WM_RQ600_GET_PATIENT_INFO), 1);
    // Slot order would give 7, 3, 5, so the expected 3, 5, 7 shows sorting by serial. The 0x2F
    // entry has serial 1 and would come first if it were taken.
    const auto sectors = IndexSectors({{0, 0x3F, 7}, {5, 0x1F, 3}, {9, 0x3F, 5}, {20, 0x2F, 1}});
    for (const Bytes& sector : sectors)
        Reply(sector);
    EXPECT_EQ(m_owner.Count(WM_RQ600_GET_INDEX), 1);
    EXPECT_EQ(IndexSerials(), (std::vector<std::uint16_t>{3, 5, 7}));
    // Flag, patient sector, then the sixteen index sectors in order.
    const auto& sent = m_link.Sent();
    // Also shows that the ignored flag reply caused no request of its own.
    ASSERT_EQ(sent.size(), 18u);
    for (int s = 0; s < 16; ++s)
        EXPECT_EQ(sent[2 + static_cast<size_t>(s)],
                  Frame(0x0402, {static_cast<std::uint8_t>(0x40 + s), 0x02}));
    // Once the last index sector is in, another reply leaves the index alone.
    Reply(Sector(0x00));
    EXPECT_EQ(IndexSerials(), (std::vector<std::uint16_t>{3, 5, 7}));
    EXPECT_EQ(m_owner.Count(WM_RQ600_GET_INDEX), 1);
}

// The size is 4 bytes plus 8 for each of the bits 0x04, 0x10 and 0x20: 0x34 has all three and
// gives 4 + 24 = 28. The high byte does not count, so 0xFF00 stays at 4.
TEST_F(RQ600Client, DataSizePerSecondFollowsTheFlagByte) {
    const std::pair<std::uint16_t, int> cases[] = {{0x34, 28}, {0x00, 4},  {0x04, 12},
                                                   {0x10, 12}, {0x20, 12}, {0xFF00, 4}};
    for (const auto& [flags, expected] : cases) {
        _UserRecordIndex entry;
        entry.bytes[14] = flags & 0xFF;
        entry.bytes[15] = flags >> 8;
        EXPECT_EQ(m_link.GetDataSizePerSecond(entry), expected) << "flags " << flags;
    }
}

// 4 bytes/s for 100 s plus the 32-byte head is 432 bytes from 1024. The last one is at 1455, still
// in sector 2.
TEST_F(RQ600Client, ARecordInOneSectorTakesOneReadAndSkipsItsHead) {
    ReadIndex({{0, 0x3F, 9, 0x00, 100, 1024, 0xFFFF}});
    m_link.DownloadDetailed(9);
    EXPECT_EQ(m_link.TakeSent(), std::vector<Bytes>{Frame(0x0402, {0x02, 0x00})});
    Bytes sector(512);
    for (size_t i = 0; i < sector.size(); ++i)
        sector[i] = static_cast<std::uint8_t>(i * 7);
    Reply(sector);
    const auto posted = m_owner.Messages(WM_RQ600_GET_DETAILED);
    ASSERT_EQ(posted.size(), 1u);
    // The low word is the reply's length, 512, and bit 16 marks the last sector of the download.
    EXPECT_EQ(posted[0].wParam, 0x10200u);
    // Data is kept to the end of the sector, 480 bytes, although the record itself has only 400.
    EXPECT_EQ(Detailed(), Bytes(sector.begin() + 32, sector.end()));
    EXPECT_TRUE(m_link.TakeSent().empty()) << "one read only";
    Reply(sector);
    EXPECT_EQ(Detailed().size(), 480u) << "a reply after the last sector appends nothing";
}

// Padding keeps the later sectors at their right distance from the start; without it, everything
// after the short one would move up by 212 bytes.
TEST_F(RQ600Client, AShortMiddleSectorIsPaddedWithFF) {
    // 12 bytes/s for 100 s with a 32-byte head from 2048: sectors 4 to 6.
    ReadIndex({{0, 0x3F, 4, 0x04, 100, 2048, 0xFFFF}});
    m_link.DownloadDetailed(4);
    Reply(Sector(0x01));
    Reply(Bytes(300, 0x02));
    Reply(Sector(0x03));
    Bytes expected(480, 0x01);
    expected.insert(expected.end(), 300, 0x02);
    expected.insert(expected.end(), 212, 0xFF);
    expected.insert(expected.end(), 512, 0x03);
    EXPECT_EQ(Detailed(), expected);
    const auto posted = m_owner.Messages(WM_RQ600_GET_DETAILED);
    ASSERT_EQ(posted.size(), 3u);
    // The message gives the 300 bytes received, not the 512 stored.
    EXPECT_EQ(posted[1].wParam, 300u);
    EXPECT_EQ(posted[2].wParam, 0x10200u);
    const auto sent = m_link.Sent();
    // The index requests were dropped by ReadIndex, so the last three frames are the reads of
    // sectors 4, 5 and 6.
    EXPECT_EQ(sent[sent.size() - 3], Frame(0x0402, {0x04, 0x00}));
    EXPECT_EQ(sent.back(), Frame(0x0402, {0x06, 0x00}));
}

TEST_F(RQ600Client, AStartInsideASectorSkipsItsPositionAndTheHead) {
    // From 4196 (100 bytes into sector 8) with a 48-byte head: 148 bytes skipped.
    ReadIndex({{0, 0x3F, 2, 0x00, 200, 4196, 48}});
    m_link.DownloadDetailed(2);
    Bytes first(512);
    for (size_t i = 0; i < first.size(); ++i)
        first[i] = static_cast<std::uint8_t>(i);
    Reply(first);
    EXPECT_EQ(Detailed(), Bytes(first.begin() + 148, first.end()));
    // A head reaching over the sector's end skips into the next sector too.
    Link link;
    link.GetNotifier().SetHwnd(m_owner.Hwnd());
    link.OnConnected();
    link.Feed(Frame(0x0402, Bytes(136, 0)));
    link.Feed(Frame(0x0402, Sector(0)));
    // Address 1000 is 488 bytes into sector 1, which leaves 24 bytes there. The other 76 of the
    // 100-byte head must come off sector 2.
    for (const Bytes& s : IndexSectors({{0, 0x3F, 1, 0x00, 200, 1000, 100}}))
        link.Feed(Frame(0x0402, s));
    link.DownloadDetailed(1);
    link.Feed(Frame(0x0402, Sector(0x0A)));
    link.Feed(Frame(0x0402, Sector(0x0B)));
    int length = 0;
    const unsigned char* data = link.GetDetailed(length);
    // Sector 1 adds nothing at all, so the first byte stored is already one of sector 2.
    ASSERT_EQ(length, 512 - 76);
    EXPECT_EQ(data[0], 0x0B);
}

TEST_F(RQ600Client, DownloadsOnlySerialsOfTheIndexAndOnlyWithinTheSectorNumbers) {
    // 0x01FFFE00 / 512 is 65535, the highest number that fits the two bytes of a read request. At
    // 28 bytes/s for 60000 s the record runs far past that sector.
    ReadIndex({{0, 0x3F, 9, 0x00, 100, 1024}, {1, 0x3F, 8, 0x34, 60000, 0x01FFFE00}});
    m_link.DownloadDetailed(77);
    EXPECT_TRUE(m_link.TakeSent().empty());
    // A refused serial must leave the state alone, or the client would wait for sectors it never
    // asked for.
    EXPECT_EQ(m_link.GetState(), CRQ600Client::kStateIndex);
    m_link.DownloadDetailed(8);
    EXPECT_TRUE(m_link.TakeSent().empty()) << "a record past sector 65535 is not read";
}

TEST_F(RQ600Client, DamagedFramesPostAtMostOneCheckFailure) {
    struct Case {
        std::string name;
        std::function<void(Bytes&)> damage;
        int checkFails;
    };
    const Case cases[] = {
        {"wrong end byte", [](Bytes& f) { f.back() = 0x54; }, 0},
        {"wrong check byte", [](Bytes& f) { f[f.size() - 2] ^= 0x01; }, 1},
        {"length of 1024",
         [](Bytes& f) {
             // The length field is at bytes 2 and 3, low byte first. It now claims 1024 where the
             // frame brings 136 content bytes.
             f[3] = 0x04;
             f[2] = 0x00;
         },
         0},
    };
    for (const Case& c : cases) {
        // A new window and link for each case, so neither leftover bytes nor earlier messages
        // affect the counts.
        COwnerWindow owner;
        Link link;
        link.GetNotifier().SetHwnd(owner.Hwnd());
        link.OnConnected();
        Bytes frame = Frame(0x0106, Bytes(136, 0x33));
        c.damage(frame);
        link.Feed(frame);
        owner.Pump();
        EXPECT_EQ(owner.Count(WM_RQ600_MSG_CHECK_FAIL), c.checkFails) << c.name;
        EXPECT_EQ(owner.Count(WM_RQ600_GET_FLAG), 0) << c.name;
        // The link recovers on the next good frame.
        link.Feed(Frame(0x0106, Bytes(136, 0x33)));
        owner.Pump();
        EXPECT_EQ(owner.Count(WM_RQ600_GET_FLAG), 1) << c.name;
    }
}

TEST_F(RQ600Client, ReassemblesSplitFramesAndDropsBytesBeforeTheStart) {
    m_link.OnConnected();
    // The leading bytes include the end byte 0x55 but not the start byte 0xA5, so none of them can
    // open a frame.
    Bytes stream{0x00, 0x55, 0x13};
    const Bytes flag = Frame(0x0106, Bytes(136, 0x44));
    stream.insert(stream.end(), flag.begin(), flag.end());
    const Bytes patient = Frame(0x0402, Sector(0x66));
    stream.insert(stream.end(), patient.begin(), patient.end());
    // Pieces of three do not line up with the frames: one piece holds the last two bytes of the
    // flag frame and the first of the patient frame, so both must be handled out of one Feed.
    for (size_t at = 0; at < stream.size(); at += 3)
        m_link.Feed(Bytes(stream.begin() + static_cast<std::ptrdiff_t>(at),
                          stream.begin() + static_cast<std::ptrdiff_t>(std::min(at + 3, stream.size()))));
    m_owner.Pump();
    EXPECT_EQ(m_owner.Count(WM_RQ600_GET_FLAG), 1);
    EXPECT_EQ(m_owner.Count(WM_RQ600_GET_PATIENT_INFO), 1);
    EXPECT_EQ(m_link.GetPatientInfo()->bytes[0], 0x66);
}

TEST_F(RQ600Client, OverLongRepliesAreCutToTheirAreas) {
    m_link.OnConnected();
    Reply(Bytes(136, 0x11));
    Bytes patient(1000, 0x77);
    // A value other than the 0x77 fill at byte 643 shows that the copy reaches beyond the usual
    // 512 bytes, up to that very byte.
    patient[643] = 0x01;
    Reply(patient);
    ASSERT_NE(m_link.GetPatientInfo(), nullptr);
    EXPECT_EQ(m_link.GetPatientInfo()->bytes[643], 0x01);
    // The last entry of sector 0 and the first of sector 1, the two neighbours of the border that
    // the long reply crosses.
    auto sectors = IndexSectors({{15, 0x3F, 4}, {16, 0x3F, 6}});
    sectors[0].resize(900, 0x3F); // would spill over the next sector's entries
    for (const Bytes& sector : sectors)
        Reply(sector);
    EXPECT_EQ(IndexSerials(), (std::vector<std::uint16_t>{4, 6}));
}

TEST_F(RQ600Client, PatientWriteIsAnsweredWithRegisterMessage) {
    QEL::RQ1000::Device::PatientInfo block;
    m_link.RegisterPatientInfo(&block);
    EXPECT_EQ(m_link.GetState(), CRQ600Client::kStatePatientWritten);
    Reply({0x01});
    const auto posted = m_owner.Messages(WM_RQ600_REGISTER_PATIENT_INFO);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].wParam, 1u);
    // The message carries the interface pointer. The link is converted to the same base before
    // comparing, because a base's address need not be that of the whole object.
    EXPECT_EQ(reinterpret_cast<CIRQ600Client*>(posted[0].lParam), static_cast<CIRQ600Client*>(&m_link));
}
