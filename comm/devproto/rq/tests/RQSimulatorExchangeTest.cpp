// The RQ clients against the simulated recorders, in process: whole
// exchanges compared with the memory image, and the simulator's faults.

#include "comm/devproto/rq/CRQ1000Client.h"
#include "comm/devproto/rq/CRQ600Client.h"
#include "comm/devproto/rq/tests/RQTestLink.h"
#include "tools/src/rq-recorder/CRqMemoryImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

using namespace QEL::Comm;
using namespace QEL::Comm::RQ::Test;
using namespace QEL::Tools::RqSim;

namespace {

using Link600 = CRQTestLink<RQ600::CRQ600Client>;
using Link1000 = CRQTestLink<RQ1000::CRQ1000Client>;

// Each call builds a new image, so what one test writes to its recorder cannot show up in another.
RqConfig Rq600Config(RqFaults faults = {}) {
    RqConfig config;
    config.model = RqModel::RQ600;
    config.image = MakeRq600Image(DefaultRq600Records());
    config.faults = faults;
    return config;
}

// With `empty` the image holds no recording, which the client reports with a message of its own.
// The password stays at the configuration's default unless a test changes it.
RqConfig Rq1000Config(RqFaults faults = {}, bool empty = false) {
    RqConfig config;
    config.model = RqModel::RQ1000;
    Rq1000Layout layout;
    layout.empty = empty;
    config.image = MakeRq1000Image(layout);
    config.faults = faults;
    return config;
}

// Copies the bytes, so a result stays valid for comparison after a further download has grown the
// client's buffer.
Bytes Detailed(Link600& link) {
    int length = 0;
    const unsigned char* data = link.GetDetailed(length);
    return data == nullptr ? Bytes{} : Bytes(data, data + length);
}

// Keeps the order of the client's index; without an index the list is empty.
std::vector<int> Serials(Link600& link) {
    int count = 0;
    const auto* index = link.GetIndex(count);
    std::vector<int> serials;
    for (int i = 0; i < count; ++i)
        serials.push_back(index[i].Serial());
    return serials;
}

} // namespace

TEST(RQ600Exchange, ReadsTheRecorderAndARecordByteForByte) {
    COwnerWindow owner;
    Link600 link;
    link.GetNotifier().SetHwnd(owner.Hwnd());
    CRqSimulator sim(Rq600Config());
    link.OnConnected();
    Exchange(link, sim, &owner);
    EXPECT_EQ(owner.Count(RQ600::WM_RQ600_GET_FLAG), 1);
    EXPECT_EQ(owner.Count(RQ600::WM_RQ600_GET_PATIENT_INFO), 1);
    EXPECT_EQ(owner.Count(RQ600::WM_RQ600_GET_INDEX), 1);
    ASSERT_NE(link.GetFlag(), nullptr);
    // Compared with the simulator's own image, not with constants, so the check covers all 136
    // bytes whatever the image holds.
    EXPECT_EQ(Bytes(link.GetFlag()->bytes, link.GetFlag()->bytes + 136), sim.GetImage().flag);
    ASSERT_NE(link.GetPatientInfo(), nullptr);
    // Sector 528 is 0x0210, the number that the patient request carries as 10 02. Only the 512
    // bytes that one sector fills are compared.
    EXPECT_EQ(Bytes(link.GetPatientInfo()->bytes, link.GetPatientInfo()->bytes + 512),
              sim.GetImage().Read(528 * 512, 512));
    EXPECT_EQ(Serials(link), (std::vector<int>{3, 5, 7}));

    // Serial 7 starts 100 bytes into sector 8: 28 bytes/s for 60 s behind a
    // 32-byte head, last sector (4196 + 1680 + 32 - 1) / 512 = 11.
    link.DownloadDetailed(7);
    Exchange(link, sim, &owner);
    const auto posted = owner.Messages(RQ600::WM_RQ600_GET_DETAILED);
    // One message for each of the sectors 8 to 11.
    ASSERT_EQ(posted.size(), 4u);
    EXPECT_EQ(posted.back().wParam, 0x10200u);
    const Bytes data = Detailed(link);
    // From behind the head to the end of sector 11: 6144 - 4228 = 1916 bytes, more than the
    // record's 1680, because the last sector is kept whole.
    EXPECT_EQ(data, sim.GetImage().Read(4196 + 32, 12 * 512 - (4196 + 32)));

    // A worked record: address 1024, 4 bytes/s, 100 s.
    link.DownloadDetailed(3);
    Exchange(link, sim, &owner);
    EXPECT_EQ(owner.Messages(RQ600::WM_RQ600_GET_DETAILED).back().wParam, 0x10200u);
    // The second download adds sector 2 without its 32-byte head, 480 bytes, so the buffer now
    // holds 1916 + 480 = 2396. A reader of the buffer has to remember where a download began.
    EXPECT_EQ(Detailed(link).size(), data.size() + 480) << "the buffer keeps every download";

    QEL::RQ1000::Device::PatientInfo block;
    for (int i = 0; i < 644; ++i)
        block.bytes[i] = static_cast<unsigned char>(i ^ 0x5A);
    link.RegisterPatientInfo(&block);
    link.SyncTime();
    Exchange(link, sim, &owner);
    // The block has 644 bytes, but a write carries one sector, so only the first 512 can be
    // compared.
    EXPECT_EQ(sim.GetImage().Read(528 * 512, 512), Bytes(block.bytes, block.bytes + 512));
    EXPECT_EQ(sim.GetClockSettings().size(), 1u);
    // The first message answers the write and the second the clock setting: the client stays in
    // the state after the write and posts the same message for both replies.
    EXPECT_EQ(owner.Count(RQ600::WM_RQ600_REGISTER_PATIENT_INFO), 2) << "every reply after the write";
}

TEST(RQ600Exchange, FaultsOfTheRecorder) {
    struct Case {
        std::string name;
        RqFaults faults;
        // Gets the link, the window and the simulator after the exchange has run, so a case can
        // look at both ends.
        std::function<void(Link600&, COwnerWindow&, const CRqSimulator&)> check;
    };
    // Takes a small function that changes one field, so each row of the table names just the fault
    // it is about. It is generic because every row passes a lambda of its own type.
    auto faults = [](auto set) {
        RqFaults f;
        set(f);
        return f;
    };
    const Case cases[] = {
        {"wrong check byte on the flag", faults([](RqFaults& f) { f.wrongCheckAt = 0; }),
         [](Link600& link, COwnerWindow& owner, const CRqSimulator&) {
             // A failed check is reported once, and nothing asks for the flag again, so the chain
             // stands still in its first state.
             EXPECT_EQ(owner.Count(RQ600::WM_RQ600_MSG_CHECK_FAIL), 1);
             EXPECT_EQ(link.GetFlag(), nullptr);
             EXPECT_EQ(link.GetState(), RQ600::CRQ600Client::kStateFlag) << "the chain waits";
         }},
        {"wrong end byte on the flag", faults([](RqFaults& f) { f.wrongEndAt = 0; }),
         [](Link600& link, COwnerWindow& owner, const CRqSimulator&) {
             // Unlike a wrong check byte, a wrong end byte posts nothing: the owner of the window
             // learns of it only by the missing reply.
             EXPECT_EQ(owner.All().size(), 0u);
             EXPECT_EQ(link.GetFlag(), nullptr);
         }},
        {"garbage before every reply", faults([](RqFaults& f) { f.garbageBefore = 7; }),
         [](Link600& link, COwnerWindow& owner, const CRqSimulator&) {
             EXPECT_EQ(owner.Count(RQ600::WM_RQ600_GET_INDEX), 1);
             EXPECT_EQ(Serials(link), (std::vector<int>{3, 5, 7}));
         }},
        {"patient reply of 700 bytes", faults([](RqFaults& f) { f.longPatient = true; }),
         [](Link600& link, COwnerWindow& owner, const CRqSimulator&) {
             ASSERT_NE(link.GetPatientInfo(), nullptr);
             // The reply is longer than the client's block; byte 643 still has to be filled from
             // it, and the chain has to go on to the index.
             EXPECT_EQ(link.GetPatientInfo()->bytes[643], 0x50);
             EXPECT_EQ(owner.Count(RQ600::WM_RQ600_GET_INDEX), 1);
         }},
        {"index sectors of 600 bytes", faults([](RqFaults& f) { f.longIndex = true; }),
         [](Link600& link, COwnerWindow&, const CRqSimulator&) {
             // Each long reply has 88 bytes more than a sector. The usual serials show that the
             // excess neither added entries nor damaged those of a neighbouring sector.
             EXPECT_EQ(Serials(link), (std::vector<int>{3, 5, 7}));
         }},
        {"silent after the flag", faults([](RqFaults& f) { f.stallAfter = 1; }),
         [](Link600& link, COwnerWindow& owner, const CRqSimulator& sim) {
             EXPECT_EQ(owner.Count(RQ600::WM_RQ600_GET_FLAG), 1);
             EXPECT_EQ(link.GetState(), RQ600::CRQ600Client::kStatePatient);
             // The flag request was answered and the patient request was received but not
             // answered, which makes two requests and leaves the client waiting in the patient
             // state.
             EXPECT_EQ(sim.GetRequests().size(), 2u);
         }},
    };
    // Window, link and simulator are new for each case. Replies are counted from the simulator's
    // start, so a shared one would put the faults in the wrong place.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COwnerWindow owner;
        Link600 link;
        link.GetNotifier().SetHwnd(owner.Hwnd());
        CRqSimulator sim(Rq600Config(c.faults));
        link.OnConnected();
        Exchange(link, sim, &owner);
        c.check(link, owner, sim);
    }
}

TEST(RQ600Exchange, AShortMiddleSectorFromTheRecorderIsPadded) {
    RqFaults f;
    // Sector 9 is the second of the four, so sectors follow that must not move up.
    f.shortSector = 9; // serial 7 covers sectors 8 to 11
    CRqSimulator sim(Rq600Config(f));
    // No window is set: this test looks only at the buffer, not at the messages.
    Link600 link;
    link.OnConnected();
    Exchange(link, sim);
    link.DownloadDetailed(7);
    Exchange(link, sim);
    // The rest of sector 8 behind position and head: 4608 - 4228 = 380 bytes.
    Bytes expected = sim.GetImage().Read(4196 + 32, 512 * 9 - (4196 + 32));
    const Bytes sector9 = sim.GetImage().Read(9 * 512, 300);
    expected.insert(expected.end(), sector9.begin(), sector9.end());
    // 300 + 212 = 512, so sector 10 starts where it would have started after a full sector 9. The
    // total stays at 1916 bytes.
    expected.insert(expected.end(), 212, 0xFF);
    const Bytes rest = sim.GetImage().Read(10 * 512, 1024);
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(Detailed(link), expected);
}

TEST(RQ1000Exchange, ReadsTheRecorderDownloadsWritesBackAndSetsTheClock) {
    COwnerWindow owner;
    Link1000 link;
    RqConfig config = Rq1000Config();
    // Taken from the simulator's configuration, so both sides agree. It has to be set before
    // OnConnected, which starts with the password.
    link.SetPassword(config.password);
    link.GetNotifier().SetHwnd(owner.Hwnd());
    CRqSimulator sim(config);
    link.OnConnected();
    Exchange(link, sim, &owner);
    EXPECT_EQ(owner.Count(RQ1000::WM_RQ1000_GET_SN), 1);
    EXPECT_EQ(owner.Count(RQ1000::WM_RQ1000_GET_PATIENT_INFO), 1);
    EXPECT_EQ(owner.Count(RQ1000::WM_RQ1000_NO_DATA), 0);
    EXPECT_EQ(std::wstring(link.GetSN()), L"RQC-104277");
    EXPECT_EQ(std::wstring(link.GetVersion()), L"V1.07");
    ASSERT_NE(link.GetPatientInfo(), nullptr);
    EXPECT_EQ(Bytes(link.GetPatientInfo()->bytes, link.GetPatientInfo()->bytes + 448),
              sim.GetImage().Read(0x200, 448));
    // SyncTime has not been called yet, so this one setting belongs to the start-up chain.
    EXPECT_EQ(sim.GetClockSettings().size(), 1u) << "the clock is set after the password";

    link.DownloadData();
    Exchange(link, sim, &owner);
    // 1234 recorded bytes in blocks of 100: 13 blocks of data, then the end block.
    const auto posted = owner.Messages(RQ1000::WM_RQ1000_GET_DATA);
    ASSERT_EQ(posted.size(), 14u);
    // The low word is the block's length, 100, and bit 16 marks the end block.
    EXPECT_EQ(posted.back().wParam, 0x10000u | 100u);
    int length = 0;
    const unsigned char* data = link.GetData(length);
    // The end block is announced but not stored: 14 messages, yet 13 * 100 bytes. That is 66 more
    // than were recorded, since the last data block is full too.
    ASSERT_EQ(length, 1300);
    EXPECT_EQ(Bytes(data, data + length), sim.GetImage().Read(0x1000, 1300));

    QEL::RQ1000::Device::PatientInfo block;
    // Counts down from 255 and starts again at 256, so a shifted or shortened write would not
    // match.
    for (int i = 0; i < 644; ++i)
        block.bytes[i] = static_cast<unsigned char>(255 - (i & 0xFF));
    link.RegisterPatientInfo(&block);
    link.SyncTime();
    Exchange(link, sim, &owner);
    // The write goes to address 64, while the patient block was read from 0x200. The image is
    // therefore checked directly; reading the patient block again would not show the change.
    EXPECT_EQ(sim.GetImage().Read(64, 374), Bytes(block.bytes, block.bytes + 374));
    EXPECT_EQ(sim.GetImage().Read(64 + 374, 1), Bytes{0xFF}) << "nothing past the 374 bytes";
    // One setting from the start-up chain and one from SyncTime.
    EXPECT_EQ(sim.GetClockSettings().size(), 2u);
}

TEST(RQ1000Exchange, FaultsOfTheRecorder) {
    struct Case {
        std::string name;
        // A whole configuration and not just faults, because two of the cases differ in the
        // password and in the image.
        RqConfig config;
        std::function<void(Link1000&, COwnerWindow&)> check;
    };
    // `empty` is separate from the faults since it changes the memory image and not the way the
    // recorder answers.
    auto with = [](auto set, bool empty = false) {
        RqFaults f;
        set(f);
        return Rq1000Config(f, empty);
    };
    // Only the recorder's password is changed; the link below keeps the usual one, so the two
    // disagree.
    RqConfig wrongPassword = Rq1000Config();
    wrongPassword.password = "OTHERPASS9";
    const Case cases[] = {
        {"password refused", wrongPassword,
         [](Link1000& link, COwnerWindow& owner) {
             // A refusal posts no message. The unchanged state is the only sign of it.
             EXPECT_EQ(link.GetState(), RQ1000::CRQ1000Client::kStatePassword);
             EXPECT_EQ(owner.All().size(), 0u);
         }},
        {"wrong check byte", with([](RqFaults& f) { f.wrongCheckAt = 0; }),
         [](Link1000& link, COwnerWindow& owner) {
             EXPECT_EQ(owner.Count(RQ1000::WM_RQ1000_MSG_CHECK_FAIL), 1);
             EXPECT_EQ(link.GetState(), RQ1000::CRQ1000Client::kStatePassword);
         }},
        {"garbage before every reply", with([](RqFaults& f) { f.garbageBefore = 5; }),
         [](Link1000&, COwnerWindow& owner) {
             EXPECT_EQ(owner.Count(RQ1000::WM_RQ1000_GET_PATIENT_INFO), 1);
         }},
        {"texts of 200 characters", with([](RqFaults& f) { f.longText = true; }),
         [](Link1000& link, COwnerWindow& owner) {
             // 200 characters are cut to 127, one less than the 128 that the text areas hold with
             // their terminator.
             EXPECT_EQ(std::wstring(link.GetSN()), std::wstring(127, L'S'));
             EXPECT_EQ(std::wstring(link.GetVersion()), std::wstring(127, L'V'));
             EXPECT_EQ(owner.Count(RQ1000::WM_RQ1000_GET_PATIENT_INFO), 1);
         }},
        {"patient replies of 255 bytes", with([](RqFaults& f) { f.longPatient = true; }),
         [](Link1000& link, COwnerWindow& owner) {
             EXPECT_EQ(owner.Count(RQ1000::WM_RQ1000_GET_PATIENT_INFO), 1);
             ASSERT_NE(link.GetPatientInfo(), nullptr);
         }},
        {"no recording", with([](RqFaults&) {}, true),
         [](Link1000& link, COwnerWindow& owner) {
             // A recorder without a recording still has patient data, so the chain reports the
             // missing data and then carries on to the patient block.
             EXPECT_EQ(owner.Count(RQ1000::WM_RQ1000_NO_DATA), 1);
             EXPECT_EQ(owner.Count(RQ1000::WM_RQ1000_GET_PATIENT_INFO), 1);
             EXPECT_EQ(link.GetPatientInfo()->bytes[0], 'S');
         }},
        {"silent after the password", with([](RqFaults& f) { f.stallAfter = 1; }),
         [](Link1000& link, COwnerWindow&) {
             // The one reply given was the password's, so the client has moved on and waits for
             // the next answer.
             EXPECT_EQ(link.GetState(), RQ1000::CRQ1000Client::kStateHead);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COwnerWindow owner;
        Link1000 link;
        // Matches the default password of the simulator's configuration, so every case but the
        // refused one gets past the first step.
        link.SetPassword("RQ1000PASS");
        link.GetNotifier().SetHwnd(owner.Hwnd());
        CRqSimulator sim(c.config);
        link.OnConnected();
        Exchange(link, sim, &owner);
        c.check(link, owner);
    }
}

// Valid frames of every length with random content, and garbage between them,
// in every state of the chains: nothing is written outside the clients' areas
// (the sanitizer build watches) and what the getters report stays in bounds.
TEST(RQRandomReplies, NeverLeaveTheClientsAreas) {
    // A fixed seed makes every run feed the same bytes, so a failure can be repeated.
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        // The multiplication wraps at 32 bits on purpose. The low 8 bits are dropped because in
        // such a generator they repeat after short periods.
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    auto randomBytes = [&](size_t n) {
        Bytes b(n);
        for (auto& v : b)
            v = static_cast<std::uint8_t>(next());
        return b;
    };
    COwnerWindow owner;
    Link600 rq600;
    Link1000 rq1000;
    rq600.GetNotifier().SetHwnd(owner.Hwnd());
    rq1000.GetNotifier().SetHwnd(owner.Hwnd());
    rq1000.SetPassword("RANDOMPASS");
    for (int round = 0; round < 400; ++round) {
        // Eight cycles of 50 rounds: connect at 0, start downloads at 20, write the patient block
        // at 35. The rounds between give the chains time to move on.
        switch (round % 50) {
            case 0:
                rq600.OnConnected();
                rq1000.OnConnected();
                break;
            case 20: {
                // A serial of the index read so far, when there is one.
                int count = 0;
                const auto* index = rq600.GetIndex(count);
                // With an empty index the remainder would divide by zero, so serial 0 is asked for
                // instead.
                rq600.DownloadDetailed(count > 0 ? index[next() % static_cast<unsigned>(count)].Serial() : 0);
                rq1000.DownloadData();
                break;
            }
            case 35: {
                QEL::RQ1000::Device::PatientInfo block;
                rq600.RegisterPatientInfo(&block);
                rq1000.RegisterPatientInfo(&block);
                break;
            }
            default:
                break;
        }
        // Lengths the states wait for come up often enough to move the chains on.
        const size_t lengths600[] = {136, 512, 512, 512, 600, 700, 1000, next() % 1024};
        const size_t n600 = lengths600[next() % 8];
        // Up to 7 random bytes before the frame. They may contain a start byte, so the client can
        // also begin a frame in the wrong place.
        Bytes stream = randomBytes(next() % 8);
        // The command is random as well, because the state decides how a reply is taken.
        const Bytes f600 = CRqSimulator::Rq600Frame(static_cast<std::uint16_t>(next()), randomBytes(n600));
        stream.insert(stream.end(), f600.begin(), f600.end());
        for (size_t at = 0; at < stream.size();) {
            // At least one byte, so the loop always ends, and at most 700, so long frames arrive
            // in several pieces and short ones often whole.
            const size_t piece = std::min(stream.size() - at, static_cast<size_t>(1 + next() % 700));
            rq600.Feed(Bytes(stream.begin() + static_cast<std::ptrdiff_t>(at),
                             stream.begin() + static_cast<std::ptrdiff_t>(at + piece)));
            at += piece;
        }
        // No content is longer than 255 bytes, unlike the RQ600 frames above, which go up to 1023.
        const size_t lengths1000[] = {1, 4, 32, 100, 255, next() % 256};
        Bytes s1000 = randomBytes(next() % 8);
        const Bytes f1000 = CRqSimulator::Rq1000Frame(static_cast<std::uint8_t>(next()),
                                                      randomBytes(lengths1000[next() % 6]));
        s1000.insert(s1000.end(), f1000.begin(), f1000.end());
        rq1000.Feed(s1000);
        int count = 0;
        rq600.GetIndex(count);
        ASSERT_LE(count, RQ600::CRQ600Client::kIndexEntries);
        ASSERT_LT(std::wstring(rq1000.GetSN()).size(), 128u);
        ASSERT_LT(std::wstring(rq1000.GetVersion()).size(), 128u);
        // Empties the lists of sent frames, which nobody reads here and which would otherwise grow
        // through all 400 rounds.
        rq600.TakeSent();
        rq1000.TakeSent();
        owner.Pump();
    }
    // Shows that the random replies did carry both chains through to index, patient block and
    // data. Without this, the bounds checks could pass on clients that never left their first
    // state.
    EXPECT_GT(owner.Count(RQ600::WM_RQ600_GET_INDEX), 0);
    EXPECT_GT(owner.Count(RQ1000::WM_RQ1000_GET_PATIENT_INFO), 0);
    EXPECT_GT(owner.Count(RQ1000::WM_RQ1000_GET_DATA), 0);
}
