// The ventilator link against the ventilator simulator over TCP on 127.0.0.1:
// which connection becomes the active ventilator, what reaches the listener,
// and what goes to the device.

#include "titration/CQelVtlt.h"
#include "titration/CVtltSetupModel.h"

#include "comm/devproto/vtlt/CVtltSettings.h"
#include "comm/devproto/vtlt/VtltCommands.h"
#include "comm/devproto/vtlt/tests/VtltTestSupport.h"
#include "comm/tcplink/TcpMessages.h"
#include "comm/tcplink/tests/TcpTestSupport.h"
#include "platform/win32/CQueueMessageLoop.h"
#include "platform/win32/WindowFunctions.h"
#include "tools/src/ventilator/CLoopbackVentilator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace QEL::Titration::Test {
namespace {

using namespace std::chrono_literals;
using QEL::Comm::Vtlt::Test::CTestSettings;
using QEL::Comm::Vtlt::Test::TestDevice;
using QEL::Tools::VentilatorSim::CLoopbackVentilator;
using QEL::Tools::VentilatorSim::FaultConfig;
using QEL::Tools::VentilatorSim::SessionConfig;
using QEL::Tools::VentilatorSim::SimConfig;

// The simulator on its own thread, connecting to 127.0.0.1:port at ten times real time.
class CDevice : public CLoopbackVentilator {
public:
    CDevice(std::uint16_t port, const std::string& serial, FaultConfig faults = {}, int generation = 2,
            int modeCode = 2, std::shared_future<void> gate = {})
        : CLoopbackVentilator(port, Config(serial, generation, modeCode), faults, FastSession(),
                              std::move(gate)) {}

private:
    static SimConfig Config(const std::string& serial, int generation, int mode) {
        SimConfig config = TestDevice();
        config.serial = serial;
        config.generation = generation;
        config.currentMode = mode;
        return config;
    }
    static SessionConfig FastSession() {
        SessionConfig session;
        session.speed = 10;
        return session;
    }
};

class CRecordingListener : public CIVtltListener {
public:
    void OnGetSetup() override { ++getSetup; }
    void OnSetSetup() override { ++setSetup; }
    void OnStandby() override { ++standby; }
    void OnDisconnected() override { ++disconnected; }
    void OnGetRealTimingData(const QEL::Vtlt::Device::VtltRealtimeData*,
                             const QEL::Win32::SYSTEMTIME&) override {
        ++realtime;
    }
    void OnSaveSetup(int, int) override { ++saveSetup; }
    void OnChallengeFailed(const std::string& peer, const std::string& keyFile) override {
        refused.emplace_back(peer, keyFile);
    }
    void OnStrangerRefused(const std::string& serial, const std::string& expected) override {
        strangers.emplace_back(serial, expected);
    }
    void OnStrangerRealtime() override { ++strangerRealtime; }
    int getSetup = 0, setSetup = 0, standby = 0, disconnected = 0, realtime = 0, saveSetup = 0;
    int strangerRealtime = 0;
    std::vector<std::pair<std::string, std::string>> refused;
    std::vector<std::pair<std::string, std::string>> strangers;
};

class VtltLink : public ::testing::Test {
protected:
    void SetUp() override {
        m_vtlt = std::make_unique<CQelVtlt>(&m_listener, m_loop);
        m_vtlt->SetListenAddress("127.0.0.1");
        Listen();
    }
    // On a port the system picks as the listener binds: a port chosen before
    // could be taken by another test in between.
    void Listen() {
        m_vtlt->Open(0);
        ASSERT_TRUE(PumpUntil([&] { return m_vtlt->GetListenPort() != 0; }));
        m_port = static_cast<std::uint16_t>(m_vtlt->GetListenPort());
    }
    void TearDown() override {
        m_loop.PumpFor(100ms);
        m_vtlt->Close();
        m_vtlt.reset();
        m_loop.PumpAll();
    }
    // The deadline is only a safety net: each wait ends on its state.
    bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds within = 60s) {
        const auto end = std::chrono::steady_clock::now() + within;
        while (!done() && std::chrono::steady_clock::now() < end)
            m_loop.PumpFor(5ms);
        return done();
    }
    CTestSettings m_settings;
    QEL::Win32::CQueueMessageLoop m_loop;
    CRecordingListener m_listener;
    std::uint16_t m_port = 0;
    std::unique_ptr<CQelVtlt> m_vtlt;
};

TEST_F(VtltLink, FirstStateReplyMakesTheVentilatorActiveAndFillsTheModel) {
    {
        CDevice device(m_port, "ESIM00000001");
        ASSERT_TRUE(PumpUntil([&] { return m_listener.getSetup == 1; }));
        EXPECT_TRUE(m_vtlt->IsActive());
        EXPECT_EQ(std::wstring(m_vtlt->GetMacSerial()), L"ESIM00000001");
        EXPECT_EQ(m_vtlt->GetMacVersion(), 2);
        EXPECT_EQ(m_vtlt->GetCurrentMode(), 4) << "mode code 2 is S";
        for (unsigned i = 0; i < CVtltSetupModel::kParamCount; ++i)
            EXPECT_NE(std::wstring(m_vtlt->GetParaValue(i)), L"") << "index " << i;
        ASSERT_TRUE(PumpUntil([&] { return m_listener.realtime >= 2; }));
        EXPECT_EQ(m_listener.getSetup, 1);
        EXPECT_EQ(m_listener.disconnected, 0);
    }
    ASSERT_TRUE(PumpUntil([&] { return m_listener.disconnected == 1; }));
    EXPECT_FALSE(m_vtlt->IsActive());
    EXPECT_EQ(std::wstring(m_vtlt->GetMacSerial()), L"ESIM00000001") << "kept after the disconnect";
    m_vtlt->Close();
    m_vtlt->Close();
    EXPECT_EQ(m_listener.disconnected, 1) << "Close without an active ventilator tells nobody";
}

// A ventilator that calls while one is active stays open until its flag
// names it: another one is told once as not the night's (the active one's
// serial, or the expected one), its frames counted, while the active one's
// frames go on reaching the listener; the active one's own serial calling
// again is closed, to be taken once its old link is gone.
struct SecondCall {
    const char* name;
    const char* serial;
    const wchar_t* expected; // the link's expected serial, empty: none yet
    bool told;
};

class VtltSecondCall : public VtltLink, public ::testing::WithParamInterface<SecondCall> {};

TEST_P(VtltSecondCall, WhileOneIsActive) {
    m_vtlt->SetExpectedSerial(GetParam().expected);
    CDevice first(m_port, "ESIM00000001");
    ASSERT_TRUE(PumpUntil([&] { return m_listener.realtime >= 1; }));
    CDevice second(m_port, GetParam().serial);
    if (GetParam().told) {
        ASSERT_TRUE(PumpUntil([&] { return m_listener.strangerRealtime >= 3; }));
        ASSERT_EQ(m_listener.strangers.size(), 1u);
        EXPECT_EQ(m_listener.strangers[0],
                  std::make_pair(std::string(GetParam().serial), std::string("ESIM00000001")));
        EXPECT_FALSE(second.Session().IsDone()) << "its link stays open";
        const int heard = m_listener.realtime;
        const int counted = m_listener.strangerRealtime;
        ASSERT_TRUE(PumpUntil([&] {
            return m_listener.realtime >= heard + 3 && m_listener.strangerRealtime > counted;
        })) << "both go on, each heard as what it is";
        EXPECT_EQ(m_listener.strangers.size(), 1u) << "told once";
    } else {
        ASSERT_TRUE(PumpUntil([&] { return second.Session().IsDone(); })) << "the second link was closed";
        EXPECT_TRUE(m_listener.strangers.empty());
        EXPECT_EQ(m_listener.strangerRealtime, 0);
    }
    EXPECT_EQ(m_listener.getSetup, 1);
    EXPECT_EQ(m_listener.disconnected, 0);
    EXPECT_TRUE(m_vtlt->IsActive());
    EXPECT_EQ(std::wstring(m_vtlt->GetMacSerial()), L"ESIM00000001");
}

INSTANTIATE_TEST_SUITE_P(
    VtltLink, VtltSecondCall,
    ::testing::Values(SecondCall{"AnotherVentilator", "ESIM00000002", L"", true},
                      SecondCall{"AnotherVentilatorWhileTheExpectedOneIsActive", "ESIM00000002",
                                 L"ESIM00000001", true},
                      SecondCall{"TheActiveOnesSerialAgain", "ESIM00000001", L"", false}),
    [](const ::testing::TestParamInfo<SecondCall>& info) { return std::string(info.param.name); });

// Of two that call at once in a fresh night, the first to report its state
// is the night's; the other one is told once as not it.
TEST_F(VtltLink, OfTwoWaitingConnectionsTheFirstStateReplyDecides) {
    CDevice a(m_port, "ESIM0000000A");
    CDevice b(m_port, "ESIM0000000B");
    ASSERT_TRUE(PumpUntil([&] { return m_listener.getSetup == 1 && m_listener.strangers.size() == 1; }));
    const std::wstring chosen = m_vtlt->GetMacSerial();
    const std::string other = chosen == L"ESIM0000000A" ? "ESIM0000000B" : "ESIM0000000A";
    EXPECT_EQ(m_listener.strangers[0], std::make_pair(other, std::string(chosen.begin(), chosen.end())));
    const int streamedBefore = a.Session().GetRealtimeSent() + b.Session().GetRealtimeSent();
    m_loop.PumpFor(1500ms);
    EXPECT_EQ(m_listener.getSetup, 1);
    EXPECT_EQ(std::wstring(m_vtlt->GetMacSerial()), chosen) << "the other one's blocks are ignored";
    CDevice& active = chosen == L"ESIM0000000A" ? a : b;
    EXPECT_LE(m_listener.realtime, active.Session().GetRealtimeSent())
        << "only the active ventilator's frames reach the listener";
    EXPECT_GE(a.Session().GetRealtimeSent() + b.Session().GetRealtimeSent(), streamedBefore);
}

// Both connect before either reports its state; the one that is not chosen
// stays open, and what it sends reaches the listener only as a standby reply
// and as frames counted of a ventilator not recorded.
TEST_F(VtltLink, AWaitingConnectionIsHeardOnlyForItsStandbyReply) {
    std::promise<void> open;
    const std::shared_future<void> gate = open.get_future().share();
    auto a = std::make_unique<CDevice>(m_port, "ESIM0000000A", FaultConfig{}, 2, 2, gate);
    auto b = std::make_unique<CDevice>(m_port, "ESIM0000000B", FaultConfig{}, 2, 2, gate);
    open.set_value();
    ASSERT_TRUE(PumpUntil([&] { return m_listener.getSetup == 1; }));
    const bool aChosen = std::wstring(m_vtlt->GetMacSerial()) == L"ESIM0000000A";
    std::unique_ptr<CDevice>& active = aChosen ? a : b;
    std::unique_ptr<CDevice>& waiting = aChosen ? b : a;
    ASSERT_FALSE(waiting->Session().IsDone()) << "both connected before either reported";
    // Its own state reply came too: its client went on to ask for the stream.
    ASSERT_TRUE(PumpUntil([&] { return waiting->Session().GetRealtimeSent() >= 1; }));
    m_loop.PumpFor(50ms);
    const int runState = m_vtlt->GetState();

    waiting->Session().SendUnaskedStandbyReply(7);
    ASSERT_TRUE(PumpUntil([&] { return m_listener.standby == 1; }));
    EXPECT_EQ(m_vtlt->GetState(), runState) << "another ventilator's run state is not ours";
    active->Session().SendUnaskedStandbyReply(5);
    ASSERT_TRUE(PumpUntil([&] { return m_listener.standby == 2; }));
    EXPECT_EQ(m_vtlt->GetState(), 5);

    // With the chosen one gone, the waiting one is still not taken: its
    // frames are counted, none reaches the recording.
    active.reset();
    ASSERT_TRUE(PumpUntil([&] { return m_listener.disconnected == 1; }));
    const int heard = m_listener.realtime;
    const int counted = m_listener.strangerRealtime;
    ASSERT_TRUE(PumpUntil([&] { return m_listener.strangerRealtime >= counted + 3; }));
    EXPECT_EQ(m_listener.realtime, heard);
    EXPECT_FALSE(m_vtlt->IsActive()) << "it is not the night's ventilator";
    EXPECT_EQ(m_listener.getSetup, 1);
    EXPECT_EQ(m_listener.strangers.size(), 1u);
}

TEST_F(VtltLink, UpdatesGoOutOnceAndTheModelMirrorsTheReply) {
    CDevice device(m_port, "ESIM00000001");
    ASSERT_TRUE(PumpUntil([&] { return m_listener.getSetup == 1; }));
    m_vtlt->UpdateSetup();
    m_loop.PumpFor(300ms);
    EXPECT_EQ(device.Count(QEL::Comm::Vtlt::Command::kUpdateSetup), 0) << "no change, nothing sent";

    m_vtlt->SetValue(9, L"12.0");
    m_vtlt->SetValue(10, L"7.5");
    const std::uint64_t flags = m_vtlt->GetSetupFlag();
    const std::vector<std::uint8_t> setup(m_vtlt->Model().Setup().begin(), m_vtlt->Model().Setup().end());
    m_vtlt->UpdateSetup();
    m_vtlt->UpdateSetup();
    EXPECT_EQ(m_vtlt->GetSetupFlag(), 0U);
    ASSERT_TRUE(PumpUntil([&] { return m_listener.setSetup == 1; }));
    m_loop.PumpFor(200ms);
    EXPECT_EQ(device.Count(QEL::Comm::Vtlt::Command::kUpdateSetup), 1);
    EXPECT_EQ(m_listener.setSetup, 1);
    // On the wire: the 64 setup bytes, then the 8 flag bytes, low byte first.
    std::vector<std::uint8_t> content;
    for (const auto& r : device.Session().GetReceived())
        if (r.command == QEL::Comm::Vtlt::Command::kUpdateSetup)
            content = r.content;
    ASSERT_EQ(content.size(), 72U);
    EXPECT_EQ(std::vector<std::uint8_t>(content.begin(), content.begin() + 64), setup);
    std::uint64_t sent = 0;
    for (int i = 0; i < 8; ++i)
        sent |= static_cast<std::uint64_t>(content[64 + i]) << (8 * i);
    EXPECT_EQ(sent, flags);
    EXPECT_NE(flags & (1ULL << 9), 0U);
    EXPECT_NE(flags & (1ULL << 10), 0U);
    // The device echoed the setup; the model mirrors it.
    EXPECT_EQ(std::wstring(m_vtlt->GetParaValue(10)), L"7.5");
    EXPECT_EQ(std::wstring(m_vtlt->GetParaValue(9)), L"12.0");
}

TEST_F(VtltLink, StandbyReachesTheDeviceAndItsReplyTheListener) {
    CDevice device(m_port, "ESIM00000001");
    ASSERT_TRUE(PumpUntil([&] { return m_listener.getSetup == 1; }));
    m_vtlt->StandBy(1);
    EXPECT_EQ(m_vtlt->GetState(), 0);
    ASSERT_TRUE(PumpUntil([&] { return m_listener.standby == 1; }));
    EXPECT_EQ(device.Count(QEL::Comm::Vtlt::Command::kStandby), 1);
    EXPECT_EQ(m_vtlt->GetState(), 0);
}

TEST_F(VtltLink, ASilentVentilatorIsDisconnectedAfterTheTimeout) {
    EXPECT_EQ(m_vtlt->GetReceiveTimeout(), 8000);
    m_vtlt->Close();
    EXPECT_EQ(m_vtlt->GetListenPort(), 0);
    m_vtlt->SetReceiveTimeout(400);
    Listen();
    FaultConfig faults;
    faults.stallAtMs = 3000;
    faults.stallForMs = 600000;
    CDevice device(m_port, "ESIM00000001", faults);
    ASSERT_TRUE(PumpUntil([&] { return m_listener.getSetup == 1; }));
    ASSERT_TRUE(PumpUntil([&] { return m_listener.disconnected == 1; }));
    EXPECT_FALSE(m_vtlt->IsActive());
    EXPECT_EQ(std::wstring(m_vtlt->GetMacSerial()), L"ESIM00000001");
}

// A ventilator other than the expected one never becomes the active one:
// the listener hears of it once per connection and of each of its frames,
// which nothing records; its link stays open. The expected one is taken
// beside it.
TEST_F(VtltLink, AVentilatorWithAnotherSerialThanTheExpectedOneIsToldAndItsFramesCounted) {
    m_vtlt->SetExpectedSerial(L"ESIM00000009");
    CDevice stranger(m_port, "ESIM00000001");
    ASSERT_TRUE(PumpUntil([&] { return m_listener.strangerRealtime >= 3; }));
    ASSERT_EQ(m_listener.strangers.size(), 1u);
    EXPECT_EQ(m_listener.strangers[0],
              std::make_pair(std::string("ESIM00000001"), std::string("ESIM00000009")));
    EXPECT_EQ(m_listener.getSetup, 0);
    EXPECT_EQ(m_listener.realtime, 0);
    EXPECT_EQ(m_listener.disconnected, 0);
    EXPECT_FALSE(m_vtlt->IsActive());
    EXPECT_EQ(std::wstring(m_vtlt->GetMacSerial()), L"") << "its blocks reach no model";
    EXPECT_FALSE(stranger.Session().IsDone()) << "its link stays open";

    CDevice expected(m_port, "ESIM00000009");
    ASSERT_TRUE(PumpUntil([&] { return m_listener.realtime >= 3; }));
    EXPECT_EQ(m_listener.getSetup, 1);
    EXPECT_EQ(std::wstring(m_vtlt->GetMacSerial()), L"ESIM00000009");
    const int counted = m_listener.strangerRealtime;
    ASSERT_TRUE(PumpUntil([&] { return m_listener.strangerRealtime > counted; })) << "still counted";
    EXPECT_EQ(m_listener.strangers.size(), 1u);
}

// The expected serial changed while a ventilator is active (the night's
// recording names another one): its next frame makes it a stranger, the
// listener hears it leave, and its frames are counted from then on.
TEST_F(VtltLink, AnActiveVentilatorThatIsNoLongerExpectedIsRefusedAtItsNextFrame) {
    CDevice device(m_port, "ESIM00000002");
    ASSERT_TRUE(PumpUntil([&] { return m_listener.realtime >= 2; }));
    m_vtlt->SetExpectedSerial(L"ESIM00000001");
    const int heard = m_listener.realtime;
    ASSERT_TRUE(PumpUntil([&] { return m_listener.strangerRealtime >= 2; }));
    EXPECT_EQ(m_listener.realtime, heard);
    EXPECT_EQ(m_listener.disconnected, 1);
    ASSERT_EQ(m_listener.strangers.size(), 1u);
    EXPECT_EQ(m_listener.strangers[0],
              std::make_pair(std::string("ESIM00000002"), std::string("ESIM00000001")));
    EXPECT_FALSE(m_vtlt->IsActive());
}

TEST_F(VtltLink, AVentilatorThatFailsItsChallengeIsClosedAndTold) {
    // The program's shipped key, whose private half the simulator does not hold.
    const std::string shipped = std::string(SUITE_SOURCE_DIR) + "/comm/devproto/vtlt/keys/VtltPublicKey.pem";
    QEL::Comm::Vtlt::CVtltSettings::SetPublicKeyFile(shipped);
    {
        CDevice stranger(m_port, "ESIM00000001");
        ASSERT_TRUE(PumpUntil([&] { return stranger.Session().IsDone(); })) << "the link was closed";
        m_loop.PumpFor(100ms);
        EXPECT_EQ(stranger.Count(QEL::Comm::Vtlt::Command::kRequestState), 0);
    }
    ASSERT_EQ(m_listener.refused.size(), 1u) << "told once for the connection";
    EXPECT_EQ(m_listener.refused[0].first.rfind("127.0.0.1:", 0), 0u) << m_listener.refused[0].first;
    EXPECT_EQ(m_listener.refused[0].second, shipped);
    EXPECT_EQ(m_listener.getSetup, 0);
    EXPECT_EQ(m_listener.disconnected, 0);
    EXPECT_FALSE(m_vtlt->IsActive());

    // With the key the device holds, it is taken.
    QEL::Comm::Vtlt::CVtltSettings::SetPublicKeyFile(QEL::Comm::Vtlt::Test::TestKeyPath("test-public.pem"));
    CDevice trusted(m_port, "ESIM00000001");
    ASSERT_TRUE(PumpUntil([&] { return m_listener.getSetup == 1; }));
    EXPECT_EQ(m_listener.refused.size(), 1u);
}

// Closing the link whatever its connections are doing: a ventilator active
// and streaming, one that left with its close not yet handled, one that just
// called with its connection not yet handled. What the transport reported
// before the close is handled after it without touching what the close
// released, and the link takes a ventilator again once reopened.
struct CloseCase {
    const char* name;
    QEL::Win32::UINT held; // the transport's report kept until after the close
    bool leaves;           // the ventilator leaves before the close
    int disconnected;      // what the listener hears of it
};

class VtltClose : public VtltLink, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(VtltClose, WithItsReportsStillQueued) {
    auto device = std::make_unique<CDevice>(m_port, "ESIM00000001");
    QEL::Win32::MSG held{};
    if (GetParam().held != QEL::Comm::Tcp::WM_TCP_CONNECTED) {
        ASSERT_TRUE(PumpUntil([&] { return m_listener.realtime >= 2; }));
    }
    if (GetParam().leaves)
        device.reset();
    if (GetParam().held != 0) {
        held = QEL::Comm::Test::HoldNext(
            m_loop, [](const QEL::Win32::MSG& m) { return m.message == GetParam().held; }, 60s);
        ASSERT_EQ(held.message, GetParam().held);
    }
    m_vtlt->Close();
    if (held.message != 0)
        QEL::Win32::DispatchMessage(held);
    m_loop.PumpAll();
    device.reset();
    m_loop.PumpAll();
    EXPECT_EQ(m_listener.disconnected, GetParam().disconnected);
    EXPECT_FALSE(m_vtlt->IsActive());

    const int setups = m_listener.getSetup;
    Listen();
    CDevice again(m_port, "ESIM00000001");
    ASSERT_TRUE(PumpUntil([&] { return m_listener.getSetup == setups + 1; }));
}

INSTANTIATE_TEST_SUITE_P(
    VtltLink, VtltClose,
    ::testing::Values(CloseCase{"AVentilatorStreaming", 0, false, 1},
                      CloseCase{"AVentilatorThatLeft", QEL::Comm::Tcp::WM_TCP_CONN_CLOSE, true, 1},
                      CloseCase{"AVentilatorCalling", QEL::Comm::Tcp::WM_TCP_CONNECTED, false, 0}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace QEL::Titration::Test
