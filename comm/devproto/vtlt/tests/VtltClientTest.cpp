// The ventilator client against the simulator in process: handshake, the
// ready sequence, the owner's commands, the stored blocks and the faults the
// simulator plays.

#include "comm/devproto/CCommBuffer.h"
#include "comm/devproto/vtlt/CQelRealtime.h"
#include "comm/devproto/vtlt/VtltCommands.h"
#include "comm/devproto/vtlt/VtltMessages.h"
#include "comm/devproto/vtlt/tests/VtltTestSupport.h"
#include "foundation/utility/CICipher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

using namespace QEL::Comm;
using namespace QEL::Comm::Vtlt;
using namespace QEL::Comm::Vtlt::Test;
using QEL::Tools::VentilatorSim::CSimVtltCodec;
using QEL::Tools::VentilatorSim::CVentilatorSimulator;
using QEL::Tools::VentilatorSim::FaultConfig;
using QEL::Tools::VentilatorSim::Received;
using QEL::Tools::VentilatorSim::SimConfig;
using QEL::Tools::VentilatorSim::SimMessage;

namespace {

// Builds a device message under codec 2, Triple-DES. The upper 16 bits of `param` are param1 and
// the lower 16 are param2, so 3u << 16 sets param1 to 3.
SimMessage Message(std::uint16_t command, std::uint32_t param, const Bytes& content) {
    SimMessage m;
    m.codec = 2;
    m.command = command;
    m.param = param;
    m.content = content;
    return m;
}

// Joins the client under test, a simulated ventilator and an owner window. Start plays the
// handshake, Run lets stream time pass, and DeviceSends slips in single messages the simulator
// would not send by itself.
class VtltClient : public ::testing::Test {
protected:
    void Start(SimConfig config = TestDevice(), FaultConfig faults = {}) {
        // The window is set before the simulator connects, so messages posted during the handshake
        // already have a receiver.
        m_link.GetNotifier().SetHwnd(m_owner.Hwnd());
        m_sim = std::make_unique<CVentilatorSimulator>(std::move(config), faults);
        m_sim->Connect();
        Exchange(m_link, *m_sim, &m_owner);
    }

    // Stream time moves on; whatever falls due is exchanged.
    void Run(std::int64_t ms) {
        // Time moves in steps of 250 ms with an exchange after each, so answers can trigger
        // further requests within the same run. A length that is no multiple is rounded up: 600
        // runs 750.
        for (std::int64_t t = 0; t < ms; t += 250) {
            m_sim->Advance(250);
            Exchange(m_link, *m_sim, &m_owner);
        }
    }

    // The commands the simulator has received since it was created, in order of arrival.
    std::vector<std::uint16_t> Commands() const {
        std::vector<std::uint16_t> out;
        for (const Received& r : m_sim->GetReceived())
            out.push_back(r.command);
        return out;
    }

    int CountCommand(std::uint16_t command) const {
        const auto all = Commands();
        return static_cast<int>(std::count(all.begin(), all.end(), command));
    }

    // Plays one message of the device under the session key.
    void DeviceSends(const SimMessage& m) {
        // A codec of its own, given the simulator's session key, so the client can read the
        // frames. The handshake must be complete, or there is no agreed key to encode with.
        CSimVtltCodec device;
        ASSERT_TRUE(device.SetSessionKey(m_sim->GetSessionKey()));
        for (const Bytes& frame : device.Encode(m))
            m_link.Feed(frame);
        Exchange(m_link, *m_sim, &m_owner);
    }

    // Declared ahead of the link because a new client reads the process-wide settings; members are
    // built in this order and destroyed in reverse.
    CTestSettings m_settings;
    COwner m_owner;
    CVtltTestLink m_link;
    // Null until Start runs; tests that skip Start must not call the helpers that use it.
    std::unique_ptr<CVentilatorSimulator> m_sim;
};

} // namespace

TEST_F(VtltClient, ChallengeIsAnsweredAndTheKeyTaken) {
    Start();
    EXPECT_TRUE(m_sim->IsAuthenticated());
    EXPECT_TRUE(m_sim->IsKeyAcknowledged());
    EXPECT_TRUE(m_link.HasCommKey());
    // Nothing but the answers before the first heartbeat.
    EXPECT_EQ(Commands(),
              (std::vector<std::uint16_t>{Command::kChallengeAnswer, Command::kSessionKeyAnswer}));
    // No state answer has come yet, so the client is not ready and still reports standby.
    EXPECT_EQ(m_link.IsReady(), 0);
    EXPECT_EQ(m_link.IsStandby(), 1);
}

TEST_F(VtltClient, HeartbeatDrivesTheReadySequenceInOrder) {
    Start();
    Run(3000);
    std::vector<QEL::Win32::UINT> order;
    for (QEL::Win32::UINT m : m_owner.Order()) {
        // Heartbeats fall at any point, and realtime messages repeat, so the first are left out
        // and runs are folded: state, flag, config, setup, realtime, realtime counts as five
        // entries.
        if (m != WM_VTLT_GET_HEARTBEAT && (order.empty() || order.back() != m))
            order.push_back(m);
    }
    EXPECT_EQ(order, (std::vector<QEL::Win32::UINT>{WM_VTLT_GET_STATE, WM_VTLT_GET_FLAG, WM_VTLT_GET_CONFIG,
                                                    WM_VTLT_GET_SETUP, WM_VTLT_GET_REALTIME}));
    EXPECT_EQ(m_owner.Messages(WM_VTLT_GET_STATE)[0].wParam, 1u); // running
    EXPECT_EQ(m_link.IsReady(), 1);
    EXPECT_EQ(m_link.IsStandby(), 0);
    const auto commands = Commands();
    // The state request stands before the heartbeat answer because OnHeartbeat sends the request
    // itself, while the answer is returned and sent afterwards.
    const std::vector<std::uint16_t> chain{Command::kRequestState, Command::kHeartbeatAnswer,
                                           Command::kRequestFlag,  Command::kRequestConfig,
                                           Command::kRequestSetup, Command::kRequestRealtime};
    // The first two commands received are the challenge and session key answers, hence the offset
    // of 2.
    EXPECT_TRUE(std::equal(chain.begin(), chain.end(), commands.begin() + 2)) << "after the handshake";
    // The first state answer made the client ready, and a ready client no longer asks on
    // heartbeats.
    EXPECT_EQ(CountCommand(Command::kRequestState), 1) << "later heartbeats only get their reply";
    EXPECT_GE(CountCommand(Command::kHeartbeatAnswer), 3);
    ASSERT_NE(m_link.GetSetup(), nullptr);
    EXPECT_EQ(0, std::memcmp(m_link.GetSetup()->bytes, m_sim->GetSetup().data(), 64));
    ASSERT_NE(m_link.GetConfig(), nullptr);
    EXPECT_EQ(0, std::memcmp(m_link.GetConfig()->bytes, m_sim->ConfigContent().data(), 128));
    ASSERT_NE(m_link.GetFlag(), nullptr);
    // Only the first 138 bytes of the flag content form the stored block; the file version comes
    // from further on.
    EXPECT_EQ(0, std::memcmp(m_link.GetFlag()->bytes, m_sim->FlagContent().data(), 138));
    // Read from bytes 140 to 143 of the flag content, lowest byte first: A3 02 00 00.
    EXPECT_EQ(m_link.GetFileVersion(), 0x2A3u);
}

TEST_F(VtltClient, HeartbeatsBeforeTheStateAnswerEachAskAndTheSequenceRunsOnce) {
    Start();
    CSimVtltCodec device;
    ASSERT_TRUE(device.SetSessionKey(m_sim->GetSessionKey()));
    // All three heartbeats go in before anything is exchanged, so no state answer can arrive
    // between them and each finds the client not ready.
    for (int i = 0; i < 3; ++i)
        m_link.Feed(device.Encode(Message(Command::kHeartbeat, 0, {}))[0]);
    Exchange(m_link, *m_sim, &m_owner);
    EXPECT_EQ(CountCommand(Command::kRequestState), 3) << "every heartbeat while not ready";
    EXPECT_EQ(CountCommand(Command::kHeartbeatAnswer), 3);
    // Three state answers come back, but only the first finds IsReady at 0 and starts the chain.
    EXPECT_EQ(CountCommand(Command::kRequestFlag), 1) << "the late answers start nothing again";
    EXPECT_EQ(CountCommand(Command::kRequestRealtime), 1);
    EXPECT_EQ(m_owner.Count(WM_VTLT_GET_HEARTBEAT), 3);
    EXPECT_EQ(m_link.IsReady(), 1);
}

// Lost state answers: each heartbeat asks again until one comes back, whatever
// the heartbeat period; driven heartbeat by heartbeat, not by a clock.
struct LostStateCase {
    const char* name;
    // How many state answers the simulator withholds before it lets one through.
    int lost;
};

class VtltClientLostState : public VtltClient, public ::testing::WithParamInterface<LostStateCase> {};

// With three answers lost, heartbeats 0 to 2 leave the client waiting and heartbeat 3 makes it
// ready. That takes four state requests, and the remaining two heartbeats add none.
TEST_P(VtltClientLostState, TheNextHeartbeatAsksAgainUntilReady) {
    FaultConfig faults;
    faults.lostStateAnswers = GetParam().lost;
    Start(TestDevice(), faults);
    CSimVtltCodec device;
    ASSERT_TRUE(device.SetSessionKey(m_sim->GetSessionKey()));
    // Three more than are lost: one to succeed and two to show that a ready client has stopped
    // asking.
    const int heartbeats = GetParam().lost + 3;
    for (int i = 0; i < heartbeats; ++i) {
        m_link.Feed(device.Encode(Message(Command::kHeartbeat, 0, {}))[0]);
        Exchange(m_link, *m_sim, &m_owner);
        // Each heartbeat is exchanged completely before this check, so readiness must change at
        // exactly the index equal to the number lost.
        EXPECT_EQ(m_link.IsReady(), i >= GetParam().lost ? 1 : 0) << "after heartbeat " << i;
    }
    EXPECT_EQ(CountCommand(Command::kRequestState), GetParam().lost + 1) << "none once ready";
    EXPECT_EQ(CountCommand(Command::kHeartbeatAnswer), heartbeats);
    // Lost answers never reach the client, so the owner hears of the state once.
    EXPECT_EQ(m_owner.Count(WM_VTLT_GET_STATE), 1);
    for (std::uint16_t request :
         {Command::kRequestFlag, Command::kRequestConfig, Command::kRequestSetup, Command::kRequestRealtime})
        EXPECT_EQ(CountCommand(request), 1) << "request " << request;
    ASSERT_NE(m_link.GetSetup(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Answers, VtltClientLostState,
                         ::testing::Values(LostStateCase{"NoneLost", 0}, LostStateCase{"FirstLost", 1},
                                           LostStateCase{"ThreeLost", 3}),
                         [](const ::testing::TestParamInfo<LostStateCase>& info) { return info.param.name; });

TEST_F(VtltClient, EveryRequestAfterTheHandshakeGoesTripleDes) {
    Start();
    Run(3000);
    QEL::Vtlt::Device::_SysSetup setup{};
    // The two owner commands are included so that the check covers more than the automatic
    // requests.
    m_link.UpdateSetup(&setup, 1);
    m_link.Standby(1);
    Exchange(m_link, *m_sim, &m_owner);
    const auto received = m_sim->GetReceived();
    // Guards the index below and makes sure the loop has the whole ready sequence to look at.
    ASSERT_GT(received.size(), 8u);
    // The challenge came marked 1 before any key: its answer goes back so.
    EXPECT_EQ(received[0].codec, 1);
    for (std::size_t i = 1; i < received.size(); ++i)
        EXPECT_EQ(received[i].codec, 2) << "command " << received[i].command;
}

TEST_F(VtltClient, SecondSetupAnswerPostsNothingButAsksForTheStreamAgain) {
    Start();
    Run(3000);
    ASSERT_EQ(m_owner.Count(WM_VTLT_GET_SETUP), 1);
    // Taken as a baseline, since the ready sequence has already asked for the stream once.
    const int before = CountCommand(Command::kRequestRealtime);
    // The right size for a setup, so it passes the length check and only the already stored setup
    // keeps it out.
    const Bytes other(64, 0xEE);
    DeviceSends(Message(Command::kSetup, 0, other));
    m_owner.Pump();
    EXPECT_EQ(m_owner.Count(WM_VTLT_GET_SETUP), 1);
    EXPECT_EQ(CountCommand(Command::kRequestRealtime), before + 1);
    EXPECT_NE(0, std::memcmp(m_link.GetSetup()->bytes, other.data(), 64)) << "the first setup stays";
}

// One call of Standby: the argument, the param1 expected on the wire, and the standby flag once
// the answer is in.
struct StandbyCase {
    int on;
    std::uint16_t param1;
    int standbyAfter;
};

class VtltStandby : public VtltClient, public ::testing::WithParamInterface<StandbyCase> {};

TEST_P(VtltStandby, SendsTheInvertedFlagAndFollowsTheAnswer) {
    Start();
    Run(3000);
    EXPECT_EQ(m_link.Standby(GetParam().on), 1);
    Exchange(m_link, *m_sim, &m_owner);
    const auto received = m_sim->GetReceived();
    auto it = std::find_if(received.begin(), received.end(),
                           [](const Received& r) { return r.command == Command::kStandby; });
    ASSERT_NE(it, received.end());
    // Param1 is the upper half and carries the inverse of the argument: standby on sends 0, off
    // sends 1. The lower half stays 0.
    EXPECT_EQ(it->param >> 16, GetParam().param1);
    EXPECT_EQ(it->param & 0xFFFF, 0u);
    ASSERT_EQ(m_owner.Count(WM_VTLT_STANDBY), 1);
    // The message carries the run state, which is the opposite of standby: after Standby(1) wParam
    // is 0.
    EXPECT_EQ(m_owner.Messages(WM_VTLT_STANDBY)[0].wParam,
              static_cast<unsigned>(1 - GetParam().standbyAfter));
    EXPECT_EQ(m_link.IsStandby(), GetParam().standbyAfter);
}

// The 7 shows that any non-zero argument counts as on and is not passed through as it is.
INSTANTIATE_TEST_SUITE_P(OnOff, VtltStandby,
                         ::testing::Values(StandbyCase{1, 0, 1}, StandbyCase{0, 1, 0}, StandbyCase{7, 0, 1}));

// Any state other than 0 counts as running, which is why 3 is used instead of 1. The owner still
// receives the word itself.
TEST_F(VtltClient, StateWordZeroMeansStandby) {
    Start();
    Run(3000);
    DeviceSends(Message(Command::kStateAnswer, 0, {}));
    m_owner.Pump();
    EXPECT_EQ(m_link.IsStandby(), 1);
    DeviceSends(Message(Command::kStateAnswer, 3u << 16, {}));
    m_owner.Pump();
    EXPECT_EQ(m_link.IsStandby(), 0);
    EXPECT_EQ(m_owner.Messages(WM_VTLT_GET_STATE).back().wParam, 3u);
}

TEST_F(VtltClient, AcceptedSetupUpdateReplacesTheStoredSetupARefusedOneDoesNot) {
    Start();
    Run(3000);
    QEL::Vtlt::Device::_SysSetup setup{};
    // A pattern unlike the simulator's own setup makes a replaced block easy to tell from the old
    // one.
    std::memset(setup.bytes, 0x42, sizeof(setup.bytes));
    EXPECT_EQ(m_link.UpdateSetup(&setup, 0x0102030405060708LL), 1);
    Exchange(m_link, *m_sim, &m_owner);
    ASSERT_EQ(m_owner.Count(WM_VTLT_SET_SETUP), 1);
    EXPECT_EQ(m_owner.Messages(WM_VTLT_SET_SETUP)[0].wParam, 1u);
    EXPECT_EQ(0, std::memcmp(m_link.GetSetup()->bytes, setup.bytes, 64));
    // The device side must hold the same bytes, so the update is checked at both ends.
    EXPECT_EQ(m_sim->GetSetup(), Bytes(64, 0x42));

    DeviceSends(Message(Command::kUpdateSetupAnswer, 0, Bytes(64, 0x13))); // refused
    m_owner.Pump();
    ASSERT_EQ(m_owner.Count(WM_VTLT_SET_SETUP), 2);
    EXPECT_EQ(m_owner.Messages(WM_VTLT_SET_SETUP)[1].wParam, 0u);
    // The refused answer carried 0x13 bytes; had they been stored, this comparison with the 0x42
    // block would fail.
    EXPECT_EQ(0, std::memcmp(m_link.GetSetup()->bytes, setup.bytes, 64));
}

struct SerialCase {
    const char* name;
    std::string serial;
    std::wstring expected;
};

class VtltSerial : public VtltClient, public ::testing::WithParamInterface<SerialCase> {};

// The field starts at byte 8 and is 24 long, so its last byte is 31. The three cases cover a
// serial ended by a zero, one that fills the field and one too long for it.
TEST_P(VtltSerial, IsTheTextOfFlagBytes8To31) {
    SimConfig config = TestDevice();
    config.serial = GetParam().serial;
    Start(config);
    // The flag comes only after the first heartbeat and state answer, so time has to pass before
    // the serial is known.
    Run(2000);
    ASSERT_EQ(m_owner.Count(WM_VTLT_GET_FLAG), 1);
    EXPECT_EQ(std::wstring(m_link.GetSerail()), GetParam().expected);
}

// "Full" leaves no zero in the field, so the text must end through the parser's extra array
// element. "LongerIsCut" has 26 characters and loses Y and Z.
INSTANTIATE_TEST_SUITE_P(
    Serials, VtltSerial,
    ::testing::Values(SerialCase{"Short", "ESIM0001", L"ESIM0001"},
                      SerialCase{"Full", "ABCDEFGHIJKLMNOPQRSTUVWX", L"ABCDEFGHIJKLMNOPQRSTUVWX"},
                      SerialCase{"LongerIsCut", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", L"ABCDEFGHIJKLMNOPQRSTUVWX"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each size fails for a different reason: 192 is one short of a flag's 193, 107 is odd, and 104 is
// even but below the 106 a record needs. Nothing may reach the owner for these.
TEST_F(VtltClient, WrongSizesAreIgnored) {
    Start();
    Run(3000);
    // Counts from the normal stream serve as a baseline; DeviceSends does not move stream time, so
    // the simulator adds no record of its own.
    const int flags = m_owner.Count(WM_VTLT_GET_FLAG);
    const int records = m_owner.Count(WM_VTLT_GET_REALTIME);
    DeviceSends(Message(Command::kFlag, 0, Bytes(192, 0x41)));
    DeviceSends(Message(Command::kRealtime, 0, Bytes(107, 1)));
    DeviceSends(Message(Command::kRealtime, 0, Bytes(104, 1)));
    m_owner.Pump();
    EXPECT_EQ(m_owner.Count(WM_VTLT_GET_FLAG), flags);
    EXPECT_EQ(m_owner.Count(WM_VTLT_GET_REALTIME), records);
    DeviceSends(Message(Command::kRealtime, 9, Bytes(108, 1))); // even and longer is fine
    m_owner.Pump();
    EXPECT_EQ(m_owner.Count(WM_VTLT_GET_REALTIME), records + 1);
    // The 9 went in as param2, the lower half of `param`, and comes out as wParam.
    EXPECT_EQ(m_owner.Messages(WM_VTLT_GET_REALTIME).back().wParam, 9u);
}

// The record's layout and reading, pinned byte by byte: pressure from offset
// 4, flow from 54, leak at 104, each sample two's complement little-endian.
struct SampleCase {
    const char* name;
    int offset; // of the sample in the record
    std::uint8_t low;
    std::uint8_t high;
    // A plain function pointer; the lambdas below capture nothing, so they convert to it.
    int (*read)(const CQelRealtime&);
    int expected;
};

class VtltRecordSample : public ::testing::TestWithParam<SampleCase> {};

// Writes two bytes at a fixed place and reads them through the record's accessor. DD FF is 0xFFDD
// or 65501, which as a signed 16-bit value is -35.
TEST_P(VtltRecordSample, ReadsAtItsPlaceWithItsSign) {
    const SampleCase& c = GetParam();
    CQelRealtime record;
    auto* bytes = reinterpret_cast<unsigned char*>(&record.data);
    bytes[c.offset] = c.low;
    bytes[c.offset + 1] = c.high;
    EXPECT_EQ(c.read(record), c.expected);
}

// Offsets are the start of the series plus two bytes per sample: pressure 24 lies at 4 + 48 = 52,
// flow 3 at 54 + 6 = 60 and flow 24 at 54 + 48 = 102. The lowest and highest flow pin both ends of
// the signed range.
INSTANTIATE_TEST_SUITE_P(
    Series, VtltRecordSample,
    ::testing::Values(
        SampleCase{"PressureFirst", 4, 0x50, 0x00, [](const CQelRealtime& r) { return r.GetPressure(0); },
                   80},
        SampleCase{"PressureLast", 52, 0xCD, 0x00, [](const CQelRealtime& r) { return r.GetPressure(24); },
                   205},
        SampleCase{"PressureBelowZero", 6, 0xFF, 0xFF, [](const CQelRealtime& r) { return r.GetPressure(1); },
                   -1},
        SampleCase{"FlowIn", 54, 0x2C, 0x01, [](const CQelRealtime& r) { return r.GetFlow(0); }, 300},
        SampleCase{"FlowOut", 60, 0xDD, 0xFF, [](const CQelRealtime& r) { return r.GetFlow(3); }, -35},
        SampleCase{"FlowLowest", 102, 0x00, 0x80, [](const CQelRealtime& r) { return r.GetFlow(24); },
                   -32768},
        SampleCase{"FlowHighest", 102, 0xFF, 0x7F, [](const CQelRealtime& r) { return r.GetFlow(24); },
                   32767},
        SampleCase{"Leak", 104, 0x0C, 0x00, [](const CQelRealtime& r) { return r.GetLeak(); }, 12},
        SampleCase{"LeakBelowZero", 104, 0xFE, 0xFF, [](const CQelRealtime& r) { return r.GetLeak(); }, -2}),
    [](const auto& info) { return std::string(info.param.name); });

// The literal numbers repeat the table on purpose, so a changed channel or offset fails here
// instead of silently shifting every reader of recordings.
TEST(VtltRecordSeries, EachChannelFindsItsSeriesAndNoOtherChannelDoes) {
    using namespace QEL::Vtlt::Device;
    ASSERT_NE(FindVtltSeries(67), nullptr);
    ASSERT_NE(FindVtltSeries(65), nullptr);
    ASSERT_NE(FindVtltSeries(66), nullptr);
    EXPECT_EQ(FindVtltSeries(67)->offset, 4);
    EXPECT_EQ(FindVtltSeries(65)->offset, 54);
    EXPECT_EQ(FindVtltSeries(66)->samples, 1);
    EXPECT_EQ(FindVtltSeries(6), nullptr) << "the recorder's flow is no series of the ventilator";
    EXPECT_EQ(FindVtltSeries(16), nullptr);
}

TEST_F(VtltClient, RealtimeRecordCarriesTheFrameAndGoesBackToThePool) {
    Start();
    std::vector<std::uint32_t> packets;
    std::vector<int> leaks;
    std::vector<std::pair<int, int>> pressureAndFlow;
    // Set after the handshake but before the first heartbeat, so no record can be missed.
    m_owner.onRecord = [&](const QEL::Win32::MSG& m) {
        const auto* record = reinterpret_cast<CQelRealtime*>(m.lParam);
        // Values are copied out here because the record belongs to the pool again once the
        // receiver releases it.
        packets.push_back(record->GetPacketNumber());
        leaks.push_back(record->GetLeak());
        for (int i = 0; i < 25; ++i)
            pressureAndFlow.emplace_back(record->GetPressure(i), record->GetFlow(i));
        EXPECT_EQ(record->client, &m_link);
        EXPECT_GE(record->receiveTime.wYear, 2000);
    };
    Run(6000);
    ASSERT_GE(packets.size(), 3u);
    for (std::size_t i = 0; i < packets.size(); ++i) {
        // Packet numbers start at 1 and must have no gap, so index 0 holds 1.
        EXPECT_EQ(packets[i], i + 1);
        // The simulated leak follows the packet number: packet 1 gives 13, packet 4 gives 16 and
        // packet 5 falls back to 12.
        EXPECT_EQ(leaks[i], 12 + static_cast<int>((i + 1) % 5));
    }
    // The simulator breathes: 8 cmH2O swinging with the flow, which runs below zero breathing out.
    int below = 0;
    for (const auto& [pressure, flow] : pressureAndFlow) {
        // In steps of 0.1, 80 is 8 cmH2O. A flow of 300 lifts the expected pressure to 85 and -300
        // lowers it to 75, with one step allowed for rounding.
        EXPECT_NEAR(pressure, 80 + 5.0 * flow / 300.0, 1.0) << pressure << " with flow " << flow;
        below += flow < 0 ? 1 : 0;
    }
    // Read as unsigned, no sample would be negative, so this also proves that the sign survives
    // the whole path.
    EXPECT_GT(below, static_cast<int>(pressureAndFlow.size()) / 4);
    auto* pool = CCommBuffer<CQelRealtime>::GetInstance();
    // Counted once the stream has run for a while; five more seconds must leave the pool as full
    // as before.
    const int free = pool->GetFreeCount();
    Run(5000);
    EXPECT_EQ(pool->GetFreeCount(), free) << "records come back to the pool";
}

// With no window to post to, the notifier does not take the record, and the parser has to give it
// back itself.
TEST_F(VtltClient, RecordWithoutAValidOwnerGoesBackToThePool) {
    CVtltTestLink orphan; // no owner window
    auto sim = CVentilatorSimulator(TestDevice(), {});
    sim.Connect();
    Exchange(orphan, sim);
    auto* pool = CCommBuffer<CQelRealtime>::GetInstance();
    // These first seconds get through the ready sequence and start the stream, so the count below
    // is taken with records already flowing.
    for (int i = 0; i < 3; ++i) {
        sim.Advance(1000);
        Exchange(orphan, sim);
    }
    const int free = pool->GetFreeCount();
    for (int i = 0; i < 20; ++i) {
        sim.Advance(1000);
        Exchange(orphan, sim);
    }
    // Without proof that records were really sent, an unchanged pool would say nothing.
    EXPECT_GE(sim.GetRealtimeSent(), 20);
    EXPECT_EQ(pool->GetFreeCount(), free);
}

// ---- faults and security --------------------------------------------------------

TEST_F(VtltClient, SessionKeyWithAZeroByteIsNotTaken) {
    FaultConfig faults;
    faults.zeroByteKey = true;
    Start(TestDevice(), faults);
    EXPECT_FALSE(m_link.HasCommKey());
    // The key came under the right codec and was turned down for its content alone.
    EXPECT_EQ(m_link.GetRefusedKeyCount(), 1u);
    EXPECT_FALSE(m_sim->IsKeyAcknowledged());
    Run(2000);
    EXPECT_EQ(m_owner.Count(WM_VTLT_GET_STATE), 0) << "no ready sequence without a key";
    // Heartbeats still arrive, but OnHeartbeat asks for the state only when a key is held.
    EXPECT_EQ(CountCommand(Command::kRequestState), 0);
}

TEST_F(VtltClient, SessionKeyInAPlainFrameIsRefused) {
    FaultConfig faults;
    faults.keyInPlain = true;
    Start(TestDevice(), faults);
    EXPECT_FALSE(m_link.HasCommKey());
    EXPECT_EQ(m_link.GetRefusedKeyCount(), 1u);
    // A refused key gets no acknowledgement, so the device cannot take the handshake for finished.
    EXPECT_EQ(CountCommand(Command::kSessionKeyAnswer), 0);
    Run(2000);
    // Heartbeats still get their answer, in their own codec; nothing else happens.
    EXPECT_GE(CountCommand(Command::kHeartbeatAnswer), 1);
    EXPECT_EQ(CountCommand(Command::kRequestState), 0);
}

TEST_F(VtltClient, SessionKeyInATripleDesFrameIsRefused) {
    Start();
    CVtltTestLink fresh;
    CSimVtltCodec device;
    device.SetSessionKey("ABCDEFGHIJKLMNOPQRSTUVWX");
    // The link already holds a key, so it can decrypt the frame and the message gets as far as the
    // session key handler.
    ASSERT_EQ(fresh.SetCommKey("ABCDEFGHIJKLMNOPQRSTUVWX"), 1);
    SimMessage m;
    m.codec = 2;
    m.command = Command::kSessionKey;
    // 24 characters without a zero byte, so neither length nor content is at fault and only the
    // codec leads to the refusal.
    const std::string other = "0123456789abcdefghijklmn";
    m.content.assign(other.begin(), other.end());
    fresh.Feed(device.Encode(m)[0]);
    EXPECT_EQ(fresh.GetRefusedKeyCount(), 1u);
    // The refused key must not have displaced the one in use.
    EXPECT_STREQ(fresh.GetClipher(2)->GetKey(), "ABCDEFGHIJKLMNOPQRSTUVWX");
}

TEST_F(VtltClient, SecondSessionKeyLeavesTheFirstInForce) {
    FaultConfig faults;
    faults.secondKey = true;
    Start(TestDevice(), faults);
    Run(6000);
    // Compared with the simulator's key as well, since both ends must stay on the same one for the
    // stream to continue.
    EXPECT_STREQ(m_link.GetClipher(2)->GetKey(), m_sim->GetSessionKey().c_str());
    EXPECT_EQ(m_link.GetRefusedFrameCount(), 1u) << "the second key came marked 1 after the handshake";
    EXPECT_GE(m_owner.Count(WM_VTLT_GET_REALTIME), 3) << "the stream goes on under the first key";
}

TEST_F(VtltClient, PlainFrameAfterTheHandshakeIsDropped) {
    FaultConfig faults;
    // Packet 2 is the one sent in plain, so the owner sees 1 and then 3.
    faults.plainAt = 2;
    Start(TestDevice(), faults);
    std::vector<std::uint32_t> packets;
    m_owner.onRecord = [&](const QEL::Win32::MSG& m) {
        packets.push_back(reinterpret_cast<CQelRealtime*>(m.lParam)->GetPacketNumber());
    };
    Run(6000);
    ASSERT_GE(packets.size(), 3u);
    EXPECT_EQ(packets[0], 1u);
    EXPECT_EQ(packets[1], 3u);
    // The frame is counted as refused, which tells a deliberate drop from a record that was simply
    // lost.
    EXPECT_EQ(m_link.GetRefusedFrameCount(), 1u);
}

TEST_F(VtltClient, CrcErrorAndLostBlockCostOneRecordEach) {
    FaultConfig faults;
    // Two separate faults: packet 2 fails its CRC and packet 4 loses one of its blocks. The list
    // 1, 3, 5, 6 shows that neither takes the following record with it.
    faults.crcErrorAt = 2;
    faults.splitLostAt = 4;
    Start(TestDevice(), faults);
    std::vector<std::uint32_t> packets;
    m_owner.onRecord = [&](const QEL::Win32::MSG& m) {
        packets.push_back(reinterpret_cast<CQelRealtime*>(m.lParam)->GetPacketNumber());
    };
    Run(8000);
    ASSERT_GE(packets.size(), 4u);
    EXPECT_EQ(std::vector<std::uint32_t>(packets.begin(), packets.begin() + 4),
              (std::vector<std::uint32_t>{1, 3, 5, 6}));
    // Only the CRC error is reported to the owner as a failed check; the lost block shows up in
    // the dropped block count.
    EXPECT_EQ(m_owner.Count(WM_VTLT_MSG_CHECK_FAIL), 1);
    EXPECT_GE(m_link.GetDroppedBlockCount(), 1u);
}

TEST_F(VtltClient, SplitRecordsJoin) {
    FaultConfig faults;
    faults.splitEvery = 30;
    Start(TestDevice(), faults);
    Run(6000);
    // The counterpart of the lost block test: records are split but every block arrives, so they
    // come through joined and none is counted as dropped.
    EXPECT_GE(m_owner.Count(WM_VTLT_GET_REALTIME), 5);
    EXPECT_EQ(m_link.GetDroppedBlockCount(), 0u);
}

TEST_F(VtltClient, RequestsNeedTheSessionKey) {
    // Start is left out on purpose: there is a window but no handshake, and therefore no key.
    m_link.GetNotifier().SetHwnd(m_owner.Hwnd());
    QEL::Vtlt::Device::_SysSetup setup{};
    EXPECT_EQ(m_link.UpdateSetup(&setup, 0), 0);
    EXPECT_EQ(m_link.Standby(1), 0);
    EXPECT_EQ(m_link.RequestState(), 0);
    // Returning 0 is not enough; nothing may have gone out on the link either.
    EXPECT_TRUE(m_link.SentFrames().empty());
}

TEST_F(VtltClient, OnlyTheHandshakeIsTakenBeforeTheKey) {
    m_link.GetNotifier().SetHwnd(m_owner.Hwnd());
    CSimVtltCodec device;
    SimMessage m;
    m.command = Command::kFlag;
    // The correct flag size, so the missing key and not the length must keep the message out.
    m.content = Bytes(193, 0x41);
    m_link.Feed(device.Encode(m)[0]);
    m.command = Command::kStateAnswer;
    m.content.clear();
    m_link.Feed(device.Encode(m)[0]);
    m_owner.Pump();
    // Neither message left a trace in the client or at the owner, and both frames are counted as
    // refused.
    EXPECT_EQ(m_link.GetFlag(), nullptr);
    EXPECT_EQ(m_owner.Count(WM_VTLT_GET_STATE), 0);
    EXPECT_EQ(m_link.GetRefusedFrameCount(), 2u);
}
