// The hub's link window against simulated recorders on loopback and a
// pseudo-terminal: which recorder becomes active, which connections are
// closed, which link events reach the listener, and a foreign recorder after
// a lost link; the hub's links closed beside the ventilator simulator.

#include "acquisition/tests/AcqTestSupport.h"
#include "comm/devproto/CVY7Client.h"
#include "comm/devproto/vtlt/CIVtltClient.h"
#include "comm/devproto/vtlt/tests/VtltTestSupport.h"
#include "comm/tcplink/CTcpClient.h"
#include "comm/tcplink/TcpMessages.h"
#include "comm/tcplink/tests/TcpTestSupport.h"
#include "platform/log/testing/LogCapture.h"
#include "titration/CQelVtlt.h"

#include "tools/src/ventilator/CLoopbackVentilator.h"
#include "tools/src/vy7-recorder/CRecorderSession.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

using namespace AcqTest;
using namespace QEL::Tools::Vy7Sim;
using namespace std::chrono_literals;
using QEL::DAq::CVY7Listener;

namespace {

// A recorder simulator on its own thread.
class CSimRecorder {
public:
    CSimRecorder(std::uint16_t port, const std::string& serial, double speed, FaultConfig faults = {},
                 std::int64_t reconnectAfterMs = -1, std::uint64_t streamMs = 60000) {
        SimConfig sim;
        sim.serialNumber = serial;
        sim.channels = {};
        sim.channels[0] = CHubFixture::kEeg;
        sim.maxStreamMs = streamMs;
        SessionConfig session;
        session.speed = speed;
        session.reconnectAfterMs = reconnectAfterMs;
        const std::string target = "127.0.0.1:" + std::to_string(port);
        m_session = std::make_unique<CRecorderSession>(
            sim, faults, session, [target] { return CRecorderSession::ConnectTcp(target); });
        m_run = std::async(std::launch::async, [this] { return m_session->Run(); });
    }
    ~CSimRecorder() {
        m_session->Stop();
        m_run.wait();
    }
    bool Ended() const { return m_run.wait_for(0s) == std::future_status::ready; }
    CRecorderSession& Session() { return *m_session; }

private:
    std::unique_ptr<CRecorderSession> m_session;
    std::future<int> m_run;
};

// Every wait below ends on its state; this only ends a test that hangs.
constexpr auto kLong = 60s;

// The hub's recorder link listening on 127.0.0.1, on a port the system picks
// (it listens once ListenTcp returns); that port, 0 when it does not listen.
std::uint16_t ListenOnLoopback(CHubFixture& f) {
    f.Hub().GetWnd().SetListenAddress("127.0.0.1");
    return f.Hub().GetWnd().ListenTcp(0) == 1 ? f.Hub().GetWnd().GetListenPort() : 0;
}

bool PumpUntil(CHubFixture& f, const std::function<bool()>& done, std::chrono::milliseconds within) {
    const auto end = std::chrono::steady_clock::now() + within;
    while (!done() && std::chrono::steady_clock::now() < end) {
        // A bounded share per turn: a stream never leaves the queue empty.
        int handled = 0;
        while (handled < 500 && f.Loop().PumpOne())
            ++handled;
        if (handled == 0)
            std::this_thread::sleep_for(2ms);
    }
    return done();
}

// Notes the link events that reach the listener.
class CLinkSpy : public CVY7Listener {
public:
    explicit CLinkSpy(QEL::DAq::CDeviceHub& hub) : CVY7Listener(hub) {}
    void OnConnected(QEL::DAq::COMM_TYPE type) override {
        events.push_back("connected:" + std::to_string(type));
    }
    void OnDisconnected(QEL::DAq::COMM_TYPE type) override {
        events.push_back("disconnected:" + std::to_string(type));
    }
    void OnCommTimeout(QEL::DAq::COMM_TYPE type) override {
        events.push_back("timeout:" + std::to_string(type));
    }
    int Count(const std::string& event) const {
        return static_cast<int>(std::count(events.begin(), events.end(), event));
    }
    std::string All() const {
        std::string out;
        for (const auto& e : events)
            out += e + " ";
        return out;
    }
    std::vector<std::string> events;
};

} // namespace

TEST(DeviceHub, TheFirstConfiguredRecorderIsActiveAndALaterConnectionIsClosed) {
    CHubFixture f;
    const std::uint16_t port = ListenOnLoopback(f);
    ASSERT_NE(port, 0);
    CSimRecorder first(port, "J8P-FIRST", 4.0);
    ASSERT_TRUE(PumpUntil(
        f, [&] { return f.Hub().GetWnd().GetActiveSN() == "J8P-FIRST"; }, kLong));
    EXPECT_EQ(f.Listener().GetRecordState(), CVY7Listener::kConnected);
    EXPECT_EQ(f.Listener().GetRecorderSN(), "") << "the night, not yet started, has no owner";

    CSimRecorder second(port, "J8P-SECOND", 4.0);
    ASSERT_TRUE(PumpUntil(
        f, [&] { return second.Ended(); }, kLong))
        << "the later connection is closed at once";
    PumpUntil(
        f, [] { return false; }, 200ms);
    EXPECT_EQ(f.Hub().GetWnd().GetActiveSN(), "J8P-FIRST");
    EXPECT_EQ(second.Session().GetLinks().size(), 1u);
    f.Hub().GetWnd().Close();
    f.Loop().PumpFor(100ms);
}

// The connect chain is read at once; the stream, once the upload started, in
// paced batches.
TEST(DeviceHub, TheRecorderStreamIsReadInPacedBatches) {
    CHubFixture f;
    const std::uint16_t port = ListenOnLoopback(f);
    ASSERT_NE(port, 0);
    CSimRecorder recorder(port, "J8P-PACED", 4.0);
    ASSERT_TRUE(PumpUntil(
        f, [&] { return f.Hub().GetWnd().GetActiveClient() != nullptr; }, kLong));
    auto* link = dynamic_cast<QEL::Comm::Tcp::CTcpClient*>(f.Hub().GetWnd().GetActiveClient());
    auto* protocol = dynamic_cast<QEL::Comm::VY7::CVY7Client*>(f.Hub().GetWnd().GetActiveClient());
    ASSERT_NE(link, nullptr);
    ASSERT_NE(protocol, nullptr);
    ASSERT_TRUE(PumpUntil(
        f, [&] { return protocol->GetParsedFrameCount() > 200; }, kLong));
    EXPECT_EQ(link->GetReadPace(), QEL::DAq::CWndVY7::kTcpStreamReadPaceMs);
    // Each read's frames reach the hub's loop with one wake-up, not one each.
    std::atomic<int> wakes{0};
    f.Loop().SetWakeHandler([&wakes] { ++wakes; });
    const auto framesBefore = protocol->GetParsedFrameCount();
    ASSERT_TRUE(PumpUntil(
        f, [&] { return protocol->GetParsedFrameCount() > framesBefore + 400; }, kLong));
    const auto frames = protocol->GetParsedFrameCount() - framesBefore;
    f.Loop().SetWakeHandler({});
    EXPECT_LT(wakes.load() * 3, static_cast<long long>(frames))
        << wakes.load() << " wakes for " << frames << " frames";
    f.Hub().GetWnd().Close();
    f.Loop().PumpFor(100ms);
}

TEST(DeviceHub, AForeignRecorderAfterALostLinkIsRefusedAndTheNightGoesOnWithTheFirst) {
    CHubFixture f;
    const std::uint16_t port = ListenOnLoopback(f);
    ASSERT_NE(port, 0);
    FaultConfig faults;
    faults.disconnectAtMs = 4000;
    CSimRecorder first(port, "J8P-FIRST", 4.0, faults, 12000, 30000);
    ASSERT_TRUE(PumpUntil(
        f, [&] { return f.Listener().GetRecordState() == CVY7Listener::kLinkLost; }, kLong))
        << "states " << f.Listener().GetStateHistory().size();

    LogCapture log;
    CSimRecorder stranger(port, "J8P-STRANGER", 4.0);
    ASSERT_TRUE(PumpUntil(
        f, [&] { return stranger.Ended(); }, kLong));
    EXPECT_EQ(f.Listener().GetRecordState(), CVY7Listener::kLinkLost);
    EXPECT_NE(log.Dump().find("refused recorder J8P-STRANGER"), std::string::npos) << log.Dump();
    EXPECT_NE(log.Dump().find("127.0.0.1:"), std::string::npos) << "the stranger's address is logged";

    auto history = [&] {
        std::string text;
        for (const int state : f.Listener().GetStateHistory())
            text += std::to_string(state) + " ";
        return text;
    };
    ASSERT_TRUE(PumpUntil(
        f, [&] { return f.Listener().GetRecordState() == CVY7Listener::kRecording; }, kLong))
        << history();
    EXPECT_EQ(f.Listener().GetStateHistory(), (std::vector<int>{0, 1, 2, 3, 4, 2})) << history();
    const std::int64_t resumed = f.Listener().GetLastDeviceSecond();
    ASSERT_TRUE(PumpUntil(
        f, [&] { return f.Listener().GetLastDeviceSecond() >= resumed + 2; }, kLong));
    EXPECT_EQ(f.Hub().GetWnd().GetActiveSN(), "J8P-FIRST");
    f.Hub().GetWnd().Close();
    f.Loop().PumpFor(100ms);
}

TEST(DeviceHub, TimeOutsAndClosesReachTheListenerByTheirRules) {
    CHubFixture f;
    CLinkSpy spy(f.Hub());
    f.Hub().GetWnd().SetListener(&spy);
    const std::uint16_t port = ListenOnLoopback(f);
    ASSERT_NE(port, 0);

    // A serial recorder that never answers: its time-out and its close reach
    // the listener although it never became active.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    ASSERT_EQ(f.Hub().GetWnd().OpenSerial(ptsname(master)), 1);

    // A TCP peer that says nothing: closed at its time-out without a word to the listener.
    const int silent = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in a = QEL::Comm::Test::Loopback(port);
    ASSERT_EQ(connect(silent, reinterpret_cast<const sockaddr*>(&a), sizeof(a)), 0);

    // The active recorder stalls beyond the TCP time-out.
    FaultConfig faults;
    faults.stallAtMs = 1000;
    faults.stallForMs = 60000;
    CSimRecorder active(port, "J8P-ACTIVE", 1.0, faults);

    // The silent peer is closed once it has read the requests the link sent it.
    const auto silentClosed = [&] {
        char bytes[256];
        ssize_t n = 0;
        while ((n = recv(silent, bytes, sizeof(bytes), MSG_DONTWAIT)) > 0) {
        }
        return n == 0;
    };
    ASSERT_TRUE(PumpUntil(
        f,
        [&] {
            return spy.Count("disconnected:2") >= 1 && spy.Count("timeout:2") >= 1 &&
                   spy.Count("timeout:1") >= 1 && spy.Count("connected:1") >= 1 &&
                   spy.Count("disconnected:1") >= 1 && silentClosed();
        },
        kLong))
        << spy.All();
    // Nothing more comes.
    PumpUntil(
        f, [] { return false; }, 300ms);
    EXPECT_EQ(spy.Count("timeout:2"), 1) << spy.All();
    EXPECT_EQ(spy.Count("disconnected:2"), 1) << spy.All();
    EXPECT_EQ(spy.Count("connected:1"), 1) << spy.All();
    EXPECT_EQ(spy.Count("timeout:1"), 1) << "only the active TCP client's time-out: " << spy.All();
    EXPECT_EQ(spy.Count("disconnected:1"), 1) << spy.All();
    close(silent);
    f.Hub().GetWnd().Close();
    f.Loop().PumpFor(100ms);
    f.Hub().GetWnd().SetListener(&f.Listener());
    close(master);
}

namespace {

// The acquisition's links closed in either order (as the program's exit and
// the gallery's session do), with the recorder connected and the ventilator
// streaming, or gone with its close not yet handled: what the links reported
// before the closes is handled after them without touching anything the
// closes released (the AddressSanitizer build tells).
struct LinksClose {
    const char* name;
    bool ventilatorFirst;
    bool ventilatorLeaves;
};

class DeviceHubLinks : public testing::TestWithParam<LinksClose> {};

} // namespace

TEST_P(DeviceHubLinks, CloseInEitherOrder) {
    const QEL::Comm::Vtlt::Test::CTestSettings keys;
    CHubFixture f;
    const std::uint16_t port = ListenOnLoopback(f);
    ASSERT_NE(port, 0);
    CSimRecorder recorder(port, "J8P-CLOSING", 1.0);
    QEL::Titration::CQelVtlt& vtlt = f.Hub().GetVtlt();
    vtlt.SetListenAddress("127.0.0.1");
    vtlt.Open(0);
    ASSERT_TRUE(PumpUntil(
        f, [&] { return vtlt.GetListenPort() != 0; }, kLong));
    auto ventilator = std::make_unique<QEL::Tools::VentilatorSim::CLoopbackVentilator>(
        static_cast<std::uint16_t>(vtlt.GetListenPort()), QEL::Comm::Vtlt::Test::TestDevice());
    ASSERT_TRUE(PumpUntil(
        f, [&] { return f.Hub().GetWnd().GetActiveSN() == "J8P-CLOSING" && f.Hub().GetVtltCode() != 0; },
        kLong));

    QEL::Win32::MSG held{};
    if (GetParam().ventilatorLeaves) {
        ventilator.reset();
        held = QEL::Comm::Test::HoldNext(
            f.Loop(),
            [](const QEL::Win32::MSG& m) {
                return m.message == QEL::Comm::Tcp::WM_TCP_CONN_CLOSE && m.lParam != 0 &&
                       dynamic_cast<QEL::Comm::Vtlt::CIVtltClient*>(
                           reinterpret_cast<QEL::Comm::Tcp::CTcpClient*>(m.lParam)) != nullptr;
            },
            kLong);
        ASSERT_EQ(held.message, QEL::Comm::Tcp::WM_TCP_CONN_CLOSE) << "the ventilator's close";
    }
    if (GetParam().ventilatorFirst)
        vtlt.Close();
    f.Hub().GetWnd().Close();
    if (!GetParam().ventilatorFirst)
        vtlt.Close();
    if (held.message != 0)
        QEL::Win32::DispatchMessage(held);
    f.Loop().PumpAll();
    EXPECT_EQ(f.Hub().GetVtltCode(), 0u) << "the ventilator left the hub";
    EXPECT_FALSE(vtlt.IsActive());
    EXPECT_EQ(f.Hub().GetWnd().GetActiveSN(), "");
}

INSTANTIATE_TEST_SUITE_P(DeviceHub, DeviceHubLinks,
                         testing::Values(LinksClose{"VentilatorFirstWhileItStreams", true, false},
                                         LinksClose{"RecorderFirstWhileItStreams", false, false},
                                         LinksClose{"VentilatorFirstAfterItLeft", true, true},
                                         LinksClose{"RecorderFirstAfterItLeft", false, true}),
                         [](const testing::TestParamInfo<LinksClose>& info) {
                             return std::string(info.param.name);
                         });
