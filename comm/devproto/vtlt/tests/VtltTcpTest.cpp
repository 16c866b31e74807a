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

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

using namespace QEL::Comm;
using namespace QEL::Comm::Tcp;
using namespace QEL::Comm::Vtlt;
using namespace QEL::Comm::Vtlt::Test;
using namespace QEL::Tools::VentilatorSim;
using namespace std::chrono_literals;

namespace {

std::uint16_t FreePort() {
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
}

// Every wait below ends on its state; this only ends a test that hangs.
constexpr auto kLong = 60s;

// The simulator on its own thread, connecting to 127.0.0.1:port (retrying
// while the listener comes up).
class CDevice : public CLoopbackVentilator {
public:
    CDevice(std::uint16_t port, SessionConfig session, FaultConfig faults = {})
        : CLoopbackVentilator(port, TestDevice(), faults, session) {}
};

CTcpCommParameter Listener(std::uint16_t port, QEL::Win32::HWND owner) {
    CTcpCommParameter p;
    p.SetWnd(owner);
    p.SetProtocol(COMM_PROTOCOL_VTLT);
    p.SetTimeout(8000);
    p.SetAddress("127.0.0.1");
    p.SetPort(port);
    return p;
}

} // namespace

TEST(VtltTcp, SimulatorOverLoopbackWalksTheChainStreamsAndTakesCommands) {
    CTestSettings settings;
    COwner owner;
    std::vector<std::uint32_t> packets;
    owner.onRecord = [&](const QEL::Win32::MSG& m) {
        packets.push_back(reinterpret_cast<CQelRealtime*>(m.lParam)->GetPacketNumber());
    };
    const std::uint16_t port = FreePort();
    CTcpManager manager;
    CTcpCommParameter p = Listener(port, owner.Hwnd());
    ASSERT_EQ(manager.Init(&p), 1);
    SessionConfig session;
    session.speed = 10;
    session.durationMs = 30000;
    {
        CDevice device(port, session);
        ASSERT_EQ(owner.WaitFor(WM_TCP_CONNECTED, 1, kLong), 1);
        auto* transport = reinterpret_cast<CTcpClient*>(owner.Messages(WM_TCP_CONNECTED)[0].lParam);
        auto* client = dynamic_cast<CVtltClient*>(transport);
        ASSERT_NE(client, nullptr);
        ASSERT_GE(owner.WaitFor(WM_VTLT_GET_REALTIME, 3, kLong), 3);
        // The owner's commands, from the owner's thread.
        EXPECT_EQ(client->Standby(1), 1);
        ASSERT_EQ(owner.WaitFor(WM_VTLT_STANDBY, 1, kLong), 1);
        EXPECT_EQ(owner.Messages(WM_VTLT_STANDBY)[0].wParam, 0u);
        EXPECT_EQ(client->IsStandby(), 1);
        QEL::Vtlt::Device::_SysSetup setup{};
        setup.bytes[0] = 0x77;
        EXPECT_EQ(client->UpdateSetup(&setup, 1), 1);
        ASSERT_EQ(owner.WaitFor(WM_VTLT_SET_SETUP, 1, kLong), 1);
        EXPECT_EQ(client->GetSetup()->bytes[0], 0x77);
        // Done, and every record it sent handled.
        const auto end = std::chrono::steady_clock::now() + 120s;
        while (!(device.Session().IsDone() &&
                 static_cast<int>(packets.size()) >= device.Session().GetRealtimeSent()) &&
               std::chrono::steady_clock::now() < end)
            owner.PumpFor(20ms);
        owner.PumpFor(100ms);
        ASSERT_TRUE(device.Session().IsDone());
        EXPECT_EQ(static_cast<int>(packets.size()), device.Session().GetRealtimeSent());

        EXPECT_TRUE(device.Session().IsAuthenticated()) << "the challenge was answered";
        EXPECT_EQ(std::wstring(client->GetSerail()), L"ESIM00000001");
        const auto received = device.Session().GetReceived();
        ASSERT_GT(received.size(), 8u);
        EXPECT_EQ(received[0].command, Command::kChallengeAnswer);
        EXPECT_EQ(received[1].command, Command::kSessionKeyAnswer);
        for (std::size_t i = 1; i < received.size(); ++i)
            EXPECT_EQ(received[i].codec, 2) << "command " << received[i].command;
    }
    std::vector<QEL::Win32::UINT> order;
    for (QEL::Win32::UINT m : owner.Order()) {
        if (m >= WM_VTLT_GET_FLAG && m <= WM_VTLT_GET_STATE && m != WM_VTLT_GET_REALTIME &&
            (order.empty() || order.back() != m))
            order.push_back(m);
    }
    ASSERT_GE(order.size(), 4u);
    EXPECT_EQ(std::vector<QEL::Win32::UINT>(order.begin(), order.begin() + 4),
              (std::vector<QEL::Win32::UINT>{WM_VTLT_GET_STATE, WM_VTLT_GET_FLAG, WM_VTLT_GET_CONFIG,
                                             WM_VTLT_GET_SETUP}));
    for (std::size_t i = 0; i < packets.size(); ++i)
        EXPECT_EQ(packets[i], i + 1);
    EXPECT_GE(packets.size(), 25u);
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
    const std::uint16_t port = FreePort();
    CTcpManager manager;
    CTcpCommParameter p = Listener(port, owner.Hwnd());
    ASSERT_EQ(p.SetPeerAddress(GetParam().peer), 1);
    ASSERT_EQ(manager.Init(&p), 1);
    SessionConfig session;
    session.speed = 10;
    session.durationMs = 5000;
    {
        CDevice device(port, session);
        const auto end = std::chrono::steady_clock::now() + 120s;
        while (!(device.Session().IsDone() &&
                 (!GetParam().accepted || owner.Count(WM_VTLT_GET_REALTIME) >= 1)) &&
               std::chrono::steady_clock::now() < end)
            owner.PumpFor(20ms);
        owner.PumpFor(100ms);
        EXPECT_TRUE(device.Session().IsDone());
        if (GetParam().accepted) {
            EXPECT_EQ(owner.Count(WM_TCP_CONNECTED), 1);
            EXPECT_GE(owner.Count(WM_VTLT_GET_REALTIME), 1);
        } else {
            EXPECT_EQ(owner.Count(WM_TCP_CONNECTED), 0);
            EXPECT_TRUE(device.Session().GetReceived().empty()) << "a refused peer is told nothing";
        }
    }
    ReleaseClosedLinks(owner, GetParam().accepted ? 1 : 0);
    manager.Exit();
}

INSTANTIATE_TEST_SUITE_P(Peers, VtltTcpPeer,
                         ::testing::Values(PeerCase{"Configured", "127.0.0.1", true},
                                           PeerCase{"AnyWhenNoneSet", "", true},
                                           PeerCase{"Other", "127.0.0.2", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VtltTcp, PeerSettingRefusesWhatIsNoAddress) {
    CTcpCommParameter p;
    EXPECT_EQ(p.SetPeerAddress("10.0.0.300"), 0);
    EXPECT_EQ(p.GetPeerAddress(), "");
    EXPECT_EQ(p.SetPeerAddress("192.0.2.7"), 1);
    EXPECT_EQ(p.GetPeerAddress(), "192.0.2.7");
}

struct TcpFaultCase {
    const char* name;
    FaultConfig faults;
    std::vector<std::uint32_t> firstPackets; // empty: no stream at all
};

class VtltTcpFault : public ::testing::TestWithParam<TcpFaultCase> {};

TEST_P(VtltTcpFault, TheClientKeepsToTheHandshakeRules) {
    CTestSettings settings;
    COwner owner;
    std::vector<std::uint32_t> packets;
    owner.onRecord = [&](const QEL::Win32::MSG& m) {
        packets.push_back(reinterpret_cast<CQelRealtime*>(m.lParam)->GetPacketNumber());
    };
    const std::uint16_t port = FreePort();
    CTcpManager manager;
    CTcpCommParameter p = Listener(port, owner.Hwnd());
    ASSERT_EQ(manager.Init(&p), 1);
    SessionConfig session;
    session.speed = 10;
    session.durationMs = 6000;
    {
        CDevice device(port, session, GetParam().faults);
        const auto end = std::chrono::steady_clock::now() + 120s;
        while (!(device.Session().IsDone() && packets.size() >= GetParam().firstPackets.size()) &&
               std::chrono::steady_clock::now() < end)
            owner.PumpFor(20ms);
        owner.PumpFor(100ms);
        ASSERT_TRUE(device.Session().IsDone());
        for (const Received& r : device.Session().GetReceived()) {
            if (GetParam().firstPackets.empty()) {
                EXPECT_NE(r.codec, 2) << "no key, so nothing under one";
            } else if (r.command != Command::kChallengeAnswer) {
                EXPECT_EQ(r.codec, 2) << "command " << r.command;
            }
        }
    }
    const auto& expected = GetParam().firstPackets;
    if (expected.empty()) {
        EXPECT_EQ(owner.Count(WM_VTLT_GET_STATE), 0);
        EXPECT_TRUE(packets.empty());
    } else {
        ASSERT_GE(packets.size(), expected.size());
        EXPECT_EQ(std::vector<std::uint32_t>(packets.begin(),
                                             packets.begin() + static_cast<std::ptrdiff_t>(expected.size())),
                  expected);
    }
    ReleaseClosedLinks(owner, 1);
    manager.Exit();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, VtltTcpFault,
    ::testing::Values(TcpFaultCase{"PlainFrameAfterTheHandshake", FaultConfig{.plainAt = 2}, {1, 3, 4}},
                      TcpFaultCase{"SecondSessionKey", FaultConfig{.secondKey = true}, {1, 2, 3}},
                      TcpFaultCase{"SessionKeyWithAZeroByte", FaultConfig{.zeroByteKey = true}, {}},
                      TcpFaultCase{"SessionKeyInAPlainFrame", FaultConfig{.keyInPlain = true}, {}}),
    [](const auto& info) { return std::string(info.param.name); });
