// The RQ1000 client on a recording link: frames, the password setting, the
// start-up chain, the patient block in pieces, data downloads and what damaged
// or over-long replies do.

#include "comm/devproto/rq/CRQ1000Client.h"
#include "comm/devproto/rq/RQ1000Messages.h"
#include "comm/devproto/rq/tests/RQTestLink.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

using namespace QEL::Comm::RQ1000;
using namespace QEL::Comm::RQ::Test;
using QEL::Tools::RqSim::CRqSimulator;

namespace {

using Link = CRQTestLink<CRQ1000Client>;
constexpr const char* kPassword = "TESTPASS01";

Bytes Frame(std::uint8_t command, const Bytes& content) {
    return CRqSimulator::Rq1000Frame(command, content);
}

// Command 6 takes a big-endian address and a one-byte count, which makes a frame of nine bytes
// with the count at position 7. ReadCounts relies on that layout.
Bytes Read(std::uint32_t address, std::uint8_t count) {
    return Frame(6, {static_cast<std::uint8_t>(address >> 24), static_cast<std::uint8_t>(address >> 16),
                     static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address), count});
}

// A memory head: block size, patient and data addresses big-endian.
Bytes Head(std::uint16_t blockSize, std::uint32_t patient, std::uint32_t data, std::uint8_t first = 0x01) {
    Bytes head(32, 0);
    head[0] = first;
    head[4] = static_cast<std::uint8_t>(blockSize >> 8);
    head[5] = static_cast<std::uint8_t>(blockSize);
    // Shifts by 24, 16, 8 and 0, so the highest byte of each address comes first.
    for (int i = 0; i < 4; ++i) {
        head[6 + static_cast<size_t>(i)] = static_cast<std::uint8_t>(patient >> (8 * (3 - i)));
        head[10 + static_cast<size_t>(i)] = static_cast<std::uint8_t>(data >> (8 * (3 - i)));
    }
    return head;
}

// Keeps only the low part of each character, which is enough for the ASCII texts used here.
std::string Narrow(const wchar_t* text) {
    std::string out;
    for (; *text != L'\0'; ++text)
        out += static_cast<char>(*text);
    return out;
}

class RQ1000Client : public ::testing::Test {
protected:
    void SetUp() override {
        m_link.SetPassword(kPassword);
        m_link.GetNotifier().SetHwnd(m_owner.Hwnd());
    }

    // Pumps after feeding, so that the messages the client posted on this reply can be counted by
    // the test.
    void Reply(std::uint8_t command, const Bytes& content) {
        m_link.Feed(Frame(command, content));
        m_owner.Pump();
    }

    // Password, head, serial number and version answered.
    void RunChainTo(std::uint16_t blockSize, std::uint32_t patient = 0x200, std::uint32_t data = 0x1000) {
        // The order matters, because each reply is taken only in the state the one before it led
        // to. At the end the client has asked for the first piece of the patient block.
        m_link.OnConnected();
        Reply(2, {1, 0, 0, 0});
        Reply(6, Head(blockSize, patient, data));
        Reply(11, {1, 'S', 'N'});
        Reply(12, {'V', '1'});
    }

    std::vector<int> ReadCounts() {
        std::vector<int> counts;
        for (const Bytes& f : m_link.Sent()) {
            // Picks the read frames by size and command. The count of the head read, 32, is
            // therefore the first in the list.
            if (f.size() == 9 && f[2] == 6)
                counts.push_back(f[7]);
        }
        return counts;
    }

    // Declared before the link, so it is destroyed after it and the window outlives the client
    // that posts to it.
    COwnerWindow m_owner;
    Link m_link;
};

// One request and the exact bytes it must send; the name becomes the test's suffix.
struct FrameCase {
    std::string name;
    std::function<void(CRQ1000Client&)> request;
    Bytes expected;
};

class RQ1000Frames : public ::testing::TestWithParam<FrameCase> {};

} // namespace

TEST_P(RQ1000Frames, CarryTheNegatedSum) {
    Link link;
    link.SetPassword(kPassword);
    GetParam().request(link);
    // Exactly one frame also shows that a single request starts no chain by itself.
    ASSERT_EQ(link.Sent().size(), 1u);
    EXPECT_EQ(link.Sent()[0], GetParam().expected);
}

// The serial-number frame is spelled out in full, so the layout is checked without the simulator's
// help: 04 + 0B + 01 is 0x10, negated F0, with the start byte left out of the sum. The other cases
// use the simulator's frame builder. The year 2024 goes out as 44 here, where the RQ600 client
// sends 24.
INSTANTIATE_TEST_SUITE_P(
    Requests, RQ1000Frames,
    ::testing::Values(
        FrameCase{"SerialNumber", [](CRQ1000Client& c) { c.RequestSN(); }, {0xA5, 0x04, 0x0B, 0x01, 0xF0}},
        FrameCase{"Version", [](CRQ1000Client& c) { c.RequestVersion(); }, Frame(12, {1})},
        FrameCase{"Head", [](CRQ1000Client& c) { c.RequestHead(); }, Read(0, 32)},
        FrameCase{"ClockYear2024", [](CRQ1000Client& c) { c.SetTime(2024, 12, 31, 23, 59, 58); },
                  Frame(8, {44, 12, 31, 23, 59, 58})},
        FrameCase{"Password", [](CRQ1000Client& c) { c.RequestPass(); },
                  Frame(2, Bytes(kPassword, kPassword + 10))}),
    [](const auto& info) { return info.param.name; });

TEST(RQ1000Password, ComesFromTheSettingAndWithoutOneTheClientDoesNotConnect) {
    // The process number keeps test runs that go on at the same time from sharing the file.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("rq1000-" + std::to_string(getpid()) + ".ini");
    struct Case {
        std::string lines;
        std::string expected;
    };
    // One valid setting, then the wrong section, a password that is too short, and one of the
    // right ten characters' length with a space in it, which must fail for its content alone.
    const Case cases[] = {
        {"[rq1000]\npassword=ABCDE12345\n", "ABCDE12345"},
        {"[camera]\npassword=ABCDE12345\n", ""},
        {"[rq1000]\npassword=short\n", ""},
        {"[rq1000]\npassword=ABCDE 1234\n", ""},
    };
    for (const Case& c : cases) {
        // The temporary stream is closed at the end of this statement, so the lines are on disk
        // before the setting is read.
        std::ofstream(file) << c.lines;
        Link link;
        link.SetPassword(CRQ1000Client::ReadPasswordSetting(file));
        link.OnConnected();
        if (c.expected.empty()) {
            EXPECT_FALSE(link.HasPassword()) << c.lines;
            EXPECT_TRUE(link.Sent().empty()) << c.lines;
            EXPECT_EQ(link.Closes(), 1) << c.lines;
            // Even a reply that would accept a password must not set the closed client going.
            link.Feed(Frame(2, {1, 0, 0, 0}));
            EXPECT_TRUE(link.Sent().empty()) << "no password is sent on any reply";
        } else {
            ASSERT_EQ(link.Sent().size(), 1u);
            EXPECT_EQ(link.Sent()[0], Frame(2, Bytes(c.expected.begin(), c.expected.end())));
            EXPECT_EQ(link.GetState(), CRQ1000Client::kStatePassword);
        }
    }
    std::filesystem::remove(file);
    // With the file gone, the setting reads as empty, just like an invalid one.
    EXPECT_EQ(CRQ1000Client::ReadPasswordSetting(file), "");
}

TEST_F(RQ1000Client, RunsTheChainAndIgnoresRepliesOfTheWrongSize) {
    m_link.OnConnected();
    // One byte where four are expected.
    Reply(2, {1});
    EXPECT_EQ(m_link.GetState(), CRQ1000Client::kStatePassword) << "a password reply of the wrong size";
    Reply(2, {1, 0, 0, 0});
    EXPECT_EQ(m_link.GetState(), CRQ1000Client::kStateHead);
    auto sent = m_link.TakeSent();
    // Password, clock and head read. The count also shows that the reply of the wrong size caused
    // no frame.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1][2], 8) << "the clock";
    EXPECT_EQ(sent[2], Read(0, 32));
    Reply(6, Bytes(31, 0));
    EXPECT_EQ(m_link.GetState(), CRQ1000Client::kStateHead) << "a head reply of the wrong size";
    EXPECT_TRUE(m_link.TakeSent().empty());
    // Each address byte is different, so a mix-up in the byte order would show.
    Reply(6, Head(100, 0x01020304, 0x0A0B0C0D));
    EXPECT_EQ(m_link.GetBlockSize(), 100);
    EXPECT_EQ(m_link.GetPatientAddress(), 0x01020304u);
    EXPECT_EQ(m_link.GetDataAddress(), 0x0A0B0C0Du);
    Reply(11, {1, 'R', 'Q', '-', '1', '2', '3'});
    EXPECT_EQ(Narrow(m_link.GetSN()), "RQ-123") << "six characters from the second byte on";
    EXPECT_EQ(m_owner.Count(WM_RQ1000_GET_SN), 1);
    Reply(12, {'V', '2', '.', '0'});
    EXPECT_EQ(Narrow(m_link.GetVersion()), "V2.0");
    // The first patient read uses both the address and the block size that came with the head.
    EXPECT_EQ(m_link.TakeSent().back(), Read(0x01020304, 100));
}

TEST_F(RQ1000Client, ReadsThePatientBlockInPiecesOfTheBlockSize) {
    RunChainTo(100);
    // The client reads 448 bytes of the block: four pieces of 100 and one of 48. Each piece is
    // filled with its own number, so byte 399 must hold 4, byte 447 must hold 5, and byte 448,
    // which was never read, stays 0.
    for (int piece = 0; piece < 5; ++piece)
        Reply(6, Bytes(piece == 4 ? 48 : 100, static_cast<std::uint8_t>(piece + 1)));
    EXPECT_EQ(ReadCounts(), (std::vector<int>{32, 100, 100, 100, 100, 48}));
    EXPECT_EQ(m_owner.Count(WM_RQ1000_GET_PATIENT_INFO), 1);
    ASSERT_NE(m_link.GetPatientInfo(), nullptr);
    EXPECT_EQ(m_link.GetPatientInfo()->bytes[399], 4);
    EXPECT_EQ(m_link.GetPatientInfo()->bytes[447], 5);
    EXPECT_EQ(m_link.GetPatientInfo()->bytes[448], 0);
    const auto sent = m_link.Sent();
    EXPECT_EQ(sent.back(), Read(0x200 + 400, 48));

    Link other;
    other.SetPassword(kPassword);
    other.OnConnected();
    other.Feed(Frame(2, {1, 0, 0, 0}));
    other.Feed(Frame(6, Head(511, 0x200, 0x1000)));
    // The first content byte of this reply is not part of the text, so a reply with that byte
    // alone gives an empty serial number.
    other.Feed(Frame(11, {1}));
    other.Feed(Frame(12, {}));
    EXPECT_EQ(other.Sent().back()[7], 0xC0) << "448 sent as one byte";
    EXPECT_EQ(Narrow(other.GetSN()), "");
    EXPECT_EQ(Narrow(other.GetVersion()), "");
}

TEST_F(RQ1000Client, DownloadsUntilABlockOfOnlyFFAnd7F) {
    RunChainTo(3);
    // Drops the start-up frames, so that only the download's reads are compared below.
    m_link.TakeSent();
    m_link.DownloadData();
    EXPECT_EQ(m_link.TakeSent(), std::vector<Bytes>{Read(0x1000, 3)});
    // Contains a 00, so it is data although its other bytes are FF and 7F.
    Reply(6, {0xFF, 0x00, 0x7F});
    Reply(6, {0x01, 0x02});
    Reply(6, {0x7F, 0xFF, 0x7F});
    const auto posted = m_owner.Messages(WM_RQ1000_GET_DATA);
    ASSERT_EQ(posted.size(), 3u);
    EXPECT_EQ(posted[0].wParam, 3u);
    EXPECT_EQ(posted[1].wParam, 2u);
    // The end block's three bytes plus the end bit 0x10000. The block is reported but not stored,
    // which leaves 3 + 2 = 5 bytes.
    EXPECT_EQ(posted[2].wParam, 0x10003u);
    int length = 0;
    const unsigned char* data = m_link.GetData(length);
    ASSERT_EQ(length, 5);
    EXPECT_EQ(Bytes(data, data + length), (Bytes{0xFF, 0x00, 0x7F, 0x01, 0x02}));
    // The address moves on by the bytes received and not by those asked for: after the two-byte
    // reply it goes from 0x1003 to 0x1005.
    EXPECT_EQ(m_link.TakeSent(), (std::vector<Bytes>{Read(0x1003, 3), Read(0x1005, 3)}));
    Reply(6, {0x05});
    EXPECT_EQ(m_link.GetData(length), data);
    EXPECT_EQ(length, 5) << "nothing after the end block";
    // A new download starts from the data address again with an empty buffer.
    m_link.DownloadData();
    // An empty reply has no byte other than FF and 7F, so it ends the download at once with a
    // count of 0.
    Reply(6, {});
    EXPECT_EQ(m_link.GetData(length), nullptr);
    EXPECT_EQ(m_owner.Messages(WM_RQ1000_GET_DATA).back().wParam, 0x10000u);
}

TEST_F(RQ1000Client, WritesThePatientBlockInSixFrames) {
    QEL::RQ1000::Device::PatientInfo block;
    // The factor 3 gives neighbouring frames different content, so a swapped or shifted piece
    // would be noticed.
    for (int i = 0; i < QEL::RQ1000::Device::PatientInfo::kSize; ++i)
        block.bytes[i] = static_cast<unsigned char>(i * 3);
    m_link.RegisterPatientInfo(&block);
    m_owner.Pump();
    EXPECT_EQ(m_link.GetState(), CRQ1000Client::kStatePatientWritten);
    const auto sent = m_link.Sent();
    ASSERT_EQ(sent.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        // Five frames of 64 bytes and one of 54 carry the first 374 bytes of the block, to
        // addresses 64 to 437.
        const int count = i == 5 ? 54 : 64;
        const std::uint32_t address = 64 + 64 * static_cast<std::uint32_t>(i);
        Bytes content{0, 0, static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address),
                      static_cast<std::uint8_t>(count)};
        content.insert(content.end(), block.bytes + i * 64, block.bytes + i * 64 + count);
        EXPECT_EQ(sent[i], Frame(5, content)) << "frame " << i;
    }
    // No reply is fed in this test: the message is posted once the frames are sent, while the
    // RQ600 client waits for an answer.
    const auto posted = m_owner.Messages(WM_RQ1000_REGISTER_PATIENT_INFO);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].wParam, 1u);
}

TEST_F(RQ1000Client, AWrongCheckByteIsReportedOnceAndTheLinkRecovers) {
    m_link.OnConnected();
    Bytes bad = Frame(2, {1, 0, 0, 0});
    // The check byte is the last byte of an RQ1000 frame, so one flipped bit there damages nothing
    // else.
    bad.back() ^= 0x10;
    // Two stray bytes, the damaged frame and a good one arrive in a single block. The final state
    // shows that the good frame was still found, and the count of 1 that the search through the
    // damaged bytes raised no second report.
    Bytes stream{0x13, 0x37};
    stream.insert(stream.end(), bad.begin(), bad.end());
    const Bytes good = Frame(2, {1, 0, 0, 0});
    stream.insert(stream.end(), good.begin(), good.end());
    m_link.Feed(stream);
    m_owner.Pump();
    EXPECT_EQ(m_owner.Count(WM_RQ1000_MSG_CHECK_FAIL), 1);
    EXPECT_EQ(m_link.GetState(), CRQ1000Client::kStateHead);
}

TEST_F(RQ1000Client, AnEmptyRecorderStillGivesItsPatientBlockFromAddress64) {
    m_link.OnConnected();
    Reply(2, {1, 0, 0, 0});
    // A first byte of 0xFF marks the recorder as empty. The patient address 0x200 and block size
    // 100 in this head must then go unused, as the last read asks for 255 bytes from address 64.
    Reply(6, Head(100, 0x200, 0x1000, 0xFF));
    EXPECT_EQ(m_owner.Count(WM_RQ1000_NO_DATA), 1);
    Reply(11, {1, 'X'});
    Reply(12, {'V'});
    EXPECT_EQ(m_link.Sent().back(), Read(64, 255));
}

TEST_F(RQ1000Client, OverLongTextsAndPatientRepliesAreCut) {
    m_link.OnConnected();
    Reply(2, {1, 0, 0, 0});
    Reply(6, Head(200, 0x200, 0x1000));
    Bytes sn{1};
    // 200 characters come in; 127 of them are kept.
    sn.insert(sn.end(), 200, 'S');
    Reply(11, sn);
    EXPECT_EQ(Narrow(m_link.GetSN()), std::string(127, 'S'));
    Reply(12, Bytes(128, 'V'));
    EXPECT_EQ(Narrow(m_link.GetVersion()), std::string(127, 'V'));
    // 447 bytes, then a longest reply that would pass the 644-byte block.
    Reply(6, Bytes(200, 0x60));
    Reply(6, Bytes(200, 0x61));
    Reply(6, Bytes(47, 0x62));
    // 200 + 200 + 47 makes 447, so one byte of the 448 is left to ask for.
    EXPECT_EQ(ReadCounts().back(), 1);
    // Placed at 447, these 255 bytes would end at 702. Only 197 fit, and the last of them lands in
    // byte 643, the end of the block.
    Reply(6, Bytes(255, 0x63));
    ASSERT_NE(m_link.GetPatientInfo(), nullptr);
    EXPECT_EQ(m_link.GetPatientInfo()->bytes[643], 0x63);
    EXPECT_EQ(m_owner.Count(WM_RQ1000_GET_PATIENT_INFO), 1);
}
