// The ventilator client behind the TCP transport on loopback, against the
// simulator playing over a real connection on its own thread.

#include "comm/devproto/CommTypes.h"
#include "comm/devproto/vtlt/CQelRealtime.h"
#include "comm/devproto/vtlt/VtltCommands.h"
#include "comm/devproto/vtlt/VtltMessages.h"
#include "comm/devproto/vtlt/tests/VtltTestSupport.h"
#include "comm/tcplink/CTcpClient.h"
#include "comm/tcplink/CTcpManager.h"
#include "comm/tcplink/TcpMessages.h"
#include "tools/src/ventilator/CLoopbackVentilator.h"

#include <gtest/gtest.h>

#include <thread>

using namespace QEL::Comm;
using namespace QEL::Comm::Tcp;
using namespace QEL::Comm::Vtlt;
using namespace QEL::Comm::Vtlt::Test;
using namespace QEL::Tools::VentilatorSim;
using namespace std::chrono_literals;

namespace {

// Every wait below ends on its state; this only ends a test that hangs.
constexpr auto kLong = 60s;

// The simulated device plays until the test stops it once it has what it
// waits for: a device that ends on its own clock (at ten times speed) could
// end before a loaded machine walked the handshake.
constexpr std::int64_t kUntilStopped = -1;

// The simulator on its own thread, connecting to 127.0.0.1:port (retrying
// while the listener comes up).
class CDevice : public CLoopbackVentilator {
public:
    // TestDevice() brings the private key and challenge that match CTestSettings, so a handshake
    // fails only where a test passes faults.
    CDevice(std::uint16_t port, SessionConfig session, FaultConfig faults = {})
        : CLoopbackVentilator(port, TestDevice(), faults, session) {}
};

// On a port the system picks when the manager listens (GetListenPort).
CTcpCommParameter Listener(QEL::Win32::HWND owner) {
    // Returned by value so a test can still change it, as the peer test does, before handing it to
    // Init.
    CTcpCommParameter p;
    p.SetWnd(owner);
    p.SetProtocol(COMM_PROTOCOL_VTLT);
    p.SetTimeout(8000);
    p.SetAddress("127.0.0.1");
    p.SetPort(0);
    return p;
}

// Stops the device and waits until its session ended and the link it had
// was reported closed: every frame it sent before has been handled then.
::testing::AssertionResult StopAndSettle(CDevice& device, COwner& owner, int links) {
    // Stop comes first because a session with kUntilStopped has no end of its own. The owner keeps
    // its messages, so links is the total of closes since the owner was made, not of new ones.
    device.Session().Stop();
    if (owner.PumpUntil([&] { return device.Session().IsDone() && owner.Count(WM_TCP_CONN_CLOSE) >= links; },
                        kLong))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the session ended and " << links << " link(s) reported closed; links closed "
           << owner.Count(WM_TCP_CONN_CLOSE) << ", " << Describe(device.Session());
}

} // namespace

// Walks a whole session in order: connect, handshake, records, two commands from the owner, stop.
// What was collected on the way is judged afterwards, when nothing more can arrive.
TEST(VtltTcp, SimulatorOverLoopbackWalksTheChainStreamsAndTakesCommands) {
    CTestSettings settings;
    COwner owner;
    std::vector<std::uint32_t> packets;
    // Only the number is kept, because COwner releases the record as soon as this callback
    // returns.
    owner.onRecord = [&](const QEL::Win32::MSG& m) {
        packets.push_back(reinterpret_cast<CQelRealtime*>(m.lParam)->GetPacketNumber());
    };
    CTcpManager manager;
    CTcpCommParameter p = Listener(owner.Hwnd());
    ASSERT_EQ(manager.Init(&p), 1) << manager.GetInitError();
    SessionConfig session;
    session.speed = 10;
    session.durationMs = kUntilStopped;
    {
        // The port is known only after Init. The inner block ends the device before the links are
        // released and the manager exits.
        CDevice device(manager.GetListenPort(), session);
        ASSERT_EQ(owner.WaitFor(WM_TCP_CONNECTED, 1, kLong), 1)
            << "the device connected; " << Describe(device.Session());
        // The message carries the client as an integer, which is turned back into a CTcpClient
        // pointer first; dynamic_cast then finds the CVtltClient in it, or gives null if the
        // protocol made another kind.
        auto* transport = reinterpret_cast<CTcpClient*>(owner.Messages(WM_TCP_CONNECTED)[0].lParam);
        auto* client = dynamic_cast<CVtltClient*>(transport);
        ASSERT_NE(client, nullptr);
        ASSERT_GE(owner.WaitFor(WM_VTLT_GET_REALTIME, 3, kLong), 3)
            << "three records arrived; " << Describe(device.Session());
        // The owner's commands, from the owner's thread.
        EXPECT_EQ(client->Standby(1), 1);
        // The 1 from Standby is not the device's answer; that comes later as this message, and
        // IsStandby is read only after it.
        ASSERT_EQ(owner.WaitFor(WM_VTLT_STANDBY, 1, kLong), 1)
            << "the standby was answered; " << Describe(device.Session());
        EXPECT_EQ(owner.Messages(WM_VTLT_STANDBY)[0].wParam, 0u);
        EXPECT_EQ(client->IsStandby(), 1);
        // All zero but for one marked byte, so the 0x77 read back from GetSetup below can only
        // come from this update.
        QEL::Vtlt::Device::_SysSetup setup{};
        setup.bytes[0] = 0x77;
        EXPECT_EQ(client->UpdateSetup(&setup, 1), 1);
        ASSERT_EQ(owner.WaitFor(WM_VTLT_SET_SETUP, 1, kLong), 1)
            << "the setup update was answered; " << Describe(device.Session());
        EXPECT_EQ(client->GetSetup()->bytes[0], 0x77);
        // Counts from the start of the stream, so records that came before and during the commands
        // are included.
        ASSERT_TRUE(owner.PumpUntil([&] { return packets.size() >= 25; }, kLong))
            << "25 records arrived, " << packets.size() << " did; " << Describe(device.Session());
        // Done, and every record it sent handled.
        ASSERT_TRUE(StopAndSettle(device, owner, 1));
        // An exact match is fair only after StopAndSettle; while the device plays, its count may
        // run ahead of what the owner has handled.
        EXPECT_EQ(static_cast<int>(packets.size()), device.Session().GetRealtimeSent());

        EXPECT_TRUE(device.Session().IsAuthenticated()) << "the challenge was answered";
        EXPECT_EQ(std::wstring(client->GetSerail()), L"ESIM00000001");
        const auto received = device.Session().GetReceived();
        // Also guards the fixed indexes 0 and 1 below.
        ASSERT_GT(received.size(), 8u);
        EXPECT_EQ(received[0].command, Command::kChallengeAnswer);
        EXPECT_EQ(received[1].command, Command::kSessionKeyAnswer);
        // Starts at 1 because the challenge answer at 0 goes out before a session key is agreed;
        // from the session key answer on, each frame must use codec 2.
        for (std::size_t i = 1; i < received.size(); ++i)
            EXPECT_EQ(received[i].codec, 2) << "command " << received[i].command;
    }
    // Reduces the messages to the order of the handshake steps. Records are left out since they
    // would fall between the steps, and neighbouring repeats are merged: state, state, flag,
    // config, setup becomes state, flag, config, setup. A repeat with another step in between is
    // kept.
    std::vector<QEL::Win32::UINT> order;
    for (QEL::Win32::UINT m : owner.Order()) {
        if (m >= WM_VTLT_GET_FLAG && m <= WM_VTLT_GET_STATE && m != WM_VTLT_GET_REALTIME &&
            (order.empty() || order.back() != m))
            order.push_back(m);
    }
    // Without four entries, begin() + 4 below would run past the end.
    ASSERT_GE(order.size(), 4u);
    EXPECT_EQ(std::vector<QEL::Win32::UINT>(order.begin(), order.begin() + 4),
              (std::vector<QEL::Win32::UINT>{WM_VTLT_GET_STATE, WM_VTLT_GET_FLAG, WM_VTLT_GET_CONFIG,
                                             WM_VTLT_GET_SETUP}));
    // Numbers start at 1 and rise by one, so a lost, doubled or swapped record shows at its index.
    for (std::size_t i = 0; i < packets.size(); ++i)
        EXPECT_EQ(packets[i], i + 1);
    EXPECT_EQ(owner.Count(WM_VTLT_MSG_CHECK_FAIL), 0);
    EXPECT_EQ(owner.Count(WM_VTLT_MSG_DECRYPT_FAIL), 0);
    ReleaseClosedLinks(owner, 1);
    manager.Exit();
}

struct PeerCase {
    const char* name;
    const char* peer;
    bool accepted;
};

class VtltTcpPeer : public ::testing::TestWithParam<PeerCase> {};

TEST_P(VtltTcpPeer, OnlyTheConfiguredPeerIsTaken) {
    CTestSettings settings;
    COwner owner;
    CTcpManager manager;
    CTcpCommParameter p = Listener(owner.Hwnd());
    // Set before Init, which receives the parameters. The empty string is accepted too and leaves
    // the listener open to any peer.
    ASSERT_EQ(p.SetPeerAddress(GetParam().peer), 1);
    ASSERT_EQ(manager.Init(&p), 1) << manager.GetInitError();
    SessionConfig session;
    session.speed = 10;
    session.durationMs = kUntilStopped;
    {
        CDevice device(manager.GetListenPort(), session);
        if (GetParam().accepted) {
            // Waits for a record rather than for the connection, which proves that an accepted
            // peer also gets through the handshake.
            ASSERT_TRUE(owner.PumpUntil([&] { return owner.Count(WM_VTLT_GET_REALTIME) >= 1; }, kLong))
                << "a record arrived; " << Describe(device.Session());
            ASSERT_TRUE(StopAndSettle(device, owner, 1));
            EXPECT_EQ(owner.Count(WM_TCP_CONNECTED), 1);
        } else {
            // Refused, the device sees its link closed, which ends its session.
            ASSERT_TRUE(owner.PumpUntil([&] { return device.Session().IsDone(); }, kLong))
                << "the refused device's session ended; " << Describe(device.Session());
            // The device counts one connection although it is refused: the TCP connect succeeds
            // first, and the close follows. The owner hears nothing of it.
            EXPECT_EQ(device.Session().GetConnections(), 1);
            EXPECT_EQ(owner.Count(WM_TCP_CONNECTED), 0);
            EXPECT_TRUE(device.Session().GetReceived().empty()) << "a refused peer is told nothing";
        }
    }
    // A refused link is never reported to the owner, so there is no client to release; with a
    // count of 0 the wait inside returns at once.
    ReleaseClosedLinks(owner, GetParam().accepted ? 1 : 0);
    manager.Exit();
}

INSTANTIATE_TEST_SUITE_P(Peers, VtltTcpPeer,
                         ::testing::Values(PeerCase{"Configured", "127.0.0.1", true},
                                           PeerCase{"AnyWhenNoneSet", "", true},
                                           PeerCase{"Other", "127.0.0.2", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// 300 does not fit an address part, which ends at 255. The refused call returns 0 and leaves the
// setting empty, so the result has to be checked by the caller.
TEST(VtltTcp, PeerSettingRefusesWhatIsNoAddress) {
    CTcpCommParameter p;
    EXPECT_EQ(p.SetPeerAddress("10.0.0.300"), 0);
    EXPECT_EQ(p.GetPeerAddress(), "");
    EXPECT_EQ(p.SetPeerAddress("192.0.2.7"), 1);
    EXPECT_EQ(p.GetPeerAddress(), "192.0.2.7");
}

// One fault of the device and the packet numbers the owner must see first. An empty list also
// switches the test to its other course, where the device ends by its duration instead of by Stop.
struct TcpFaultCase {
    const char* name;
    FaultConfig faults;
    std::vector<std::uint32_t> firstPackets; // empty: the key is refused, no stream at all
};

class VtltTcpFault : public ::testing::TestWithParam<TcpFaultCase> {};

// Checks both sides of each fault: which records reach the owner, and under which codec the client
// answers the device.
TEST_P(VtltTcpFault, TheClientKeepsToTheHandshakeRules) {
    CTestSettings settings;
    COwner owner;
    std::vector<std::uint32_t> packets;
    owner.onRecord = [&](const QEL::Win32::MSG& m) {
        packets.push_back(reinterpret_cast<CQelRealtime*>(m.lParam)->GetPacketNumber());
    };
    CTcpManager manager;
    CTcpCommParameter p = Listener(owner.Hwnd());
    ASSERT_EQ(manager.Init(&p), 1) << manager.GetInitError();
    const auto& expected = GetParam().firstPackets;
    SessionConfig session;
    session.speed = 10;
    // With a refused key nothing comes to wait for: six heartbeats to answer
    // without a key, then the device gives up.
    session.durationMs = expected.empty() ? 6000 : kUntilStopped;
    {
        CDevice device(manager.GetListenPort(), session, GetParam().faults);
        ASSERT_EQ(owner.WaitFor(WM_TCP_CONNECTED, 1, kLong), 1)
            << "the device connected; " << Describe(device.Session());
        auto* client = dynamic_cast<CVtltClient*>(
            reinterpret_cast<CTcpClient*>(owner.Messages(WM_TCP_CONNECTED)[0].lParam));
        ASSERT_NE(client, nullptr);
        if (expected.empty()) {
            // The refusal is read from the client's own counter; the second wait then lets the
            // device run out its time, so that any frame wrongly sent after the refusal would be
            // in its list.
            ASSERT_TRUE(owner.PumpUntil([&] { return client->GetRefusedKeyCount() >= 1; }, kLong))
                << "the key was refused; " << Describe(device.Session());
            ASSERT_TRUE(owner.PumpUntil(
                [&] { return device.Session().IsDone() && owner.Count(WM_TCP_CONN_CLOSE) >= 1; }, kLong))
                << "the device gave up and its link closed; " << Describe(device.Session());
        } else {
            ASSERT_TRUE(owner.PumpUntil([&] { return packets.size() >= expected.size(); }, kLong))
                << expected.size() << " records arrived, " << packets.size() << " did; "
                << Describe(device.Session());
            ASSERT_TRUE(StopAndSettle(device, owner, 1));
        }
        for (const Received& r : device.Session().GetReceived()) {
            if (expected.empty()) {
                // Codec 2 marks a frame under the session key, which a client that refused the key
                // cannot have.
                EXPECT_NE(r.codec, 2) << "no key, so nothing under one";
            } else if (r.command != Command::kChallengeAnswer) {
                // The challenge answer is exempt because it precedes the key.
                EXPECT_EQ(r.codec, 2) << "command " << r.command;
            }
        }
    }
    if (expected.empty()) {
        // The state is the first step after the key, so no answer to it means that the handshake
        // stopped there.
        EXPECT_EQ(owner.Count(WM_VTLT_GET_STATE), 0);
        EXPECT_TRUE(packets.empty());
    } else {
        // Only the beginning is compared, since the device plays on until stopped and more records
        // than expected may have come.
        ASSERT_GE(packets.size(), expected.size());
        EXPECT_EQ(std::vector<std::uint32_t>(packets.begin(),
                                             packets.begin() + static_cast<std::ptrdiff_t>(expected.size())),
                  expected);
    }
    ReleaseClosedLinks(owner, 1);
    manager.Exit();
}

// With plainAt = 2 the second record arrives unencrypted and is dropped while the stream goes on,
// hence 1, 3, 4. A second key costs no record, hence 1, 2, 3. The last two cases spoil the key
// itself, so nothing streams.
INSTANTIATE_TEST_SUITE_P(
    Faults, VtltTcpFault,
    ::testing::Values(TcpFaultCase{"PlainFrameAfterTheHandshake", FaultConfig{.plainAt = 2}, {1, 3, 4}},
                      TcpFaultCase{"SecondSessionKey", FaultConfig{.secondKey = true}, {1, 2, 3}},
                      TcpFaultCase{"SessionKeyWithAZeroByte", FaultConfig{.zeroByteKey = true}, {}},
                      TcpFaultCase{"SessionKeyInAPlainFrame", FaultConfig{.keyInPlain = true}, {}}),
    [](const auto& info) { return std::string(info.param.name); });
