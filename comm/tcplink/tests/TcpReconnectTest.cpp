// A recorder that drops its TCP link during a night and comes back: the
// owner sees the close, then a new connection, and every data frame the
// recorder wrote on either connection arrives once and in order.

#include "comm/devproto/CVY7EEGECGData24.h"
#include "comm/devproto/CVY7OtherData50Hz.h"
#include "comm/devproto/CommTypes.h"
#include "comm/devproto/VY7Messages.h"
#include "comm/tcplink/CTcpClient.h"
#include "comm/tcplink/CTcpManager.h"
#include "comm/tcplink/TcpMessages.h"
#include "comm/tcplink/tests/TcpTestSupport.h"
#include "comm/tcplink/tests/TestOwner.h"
#include "tools/src/vy7-recorder/CRecorderSession.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <future>
#include <thread>

using namespace QEL::Comm;
using namespace QEL::Comm::Tcp;
using namespace QEL::Comm::Test;
using namespace QEL::Tools::Vy7Sim;
using namespace std::chrono_literals;

namespace {

// Records of one connection, by the owner's count of connections when they arrived.
struct CConnectionRecords {
    std::uint64_t eeg = 0;
    std::uint64_t slow = 0;
    std::uint64_t status = 0;
    int eegGaps = 0;
    int slowGaps = 0;
    // -1 marks that no record has come yet, so the first counter, whatever its value, is never
    // taken for a gap.
    int lastEeg = -1;
    int lastSlow = -1;

    // Sorts one record by message number; the lParam is read as a pointer to the record, so this
    // must run before the owner releases it. Status records are only counted, with no check of
    // their order.
    void Count(const QEL::Win32::MSG& m) {
        if (m.message == QEL::Comm::VY7::WM_VY7_EEG_ECG_DATA24) {
            const int counter = reinterpret_cast<const VY7::CVY7EEGECGData24*>(m.lParam)->GetCounter();
            // Counters wrap at 16 bits: after 65535 the expected value is (65535 + 1) & 0xFFFF =
            // 0, which is no gap. A jump from 7 to 10 adds one gap, not two, and a repeated 7 adds
            // one as well, so zero gaps also rules out duplicates and reordering.
            eegGaps += lastEeg >= 0 && counter != ((lastEeg + 1) & 0xFFFF) ? 1 : 0;
            lastEeg = counter;
            ++eeg;
        } else if (m.message == QEL::Comm::VY7::WM_VY7_OTHER_DATA_50HZ) {
            const int counter = reinterpret_cast<const VY7::CVY7OtherData50Hz*>(m.lParam)->GetCounter();
            slowGaps += lastSlow >= 0 && counter != ((lastSlow + 1) & 0xFFFF) ? 1 : 0;
            lastSlow = counter;
            ++slow;
        } else if (m.message == QEL::Comm::VY7::WM_VY7_OTHER_DATA_1HZ) {
            ++status;
        }
    }
};

} // namespace

TEST(TcpReconnect, ARecorderThatDropsAndComesBackLosesNoFrameOfTheNewConnection) {
    CTestOwner owner;
    // One slot more than the two connections expected; records beyond the array are dropped by the
    // bounds check instead of written outside it.
    std::array<CConnectionRecords, 3> connections;
    owner.onRecord = [&](const QEL::Win32::MSG& m) {
        // CTestOwner stores a message before it calls onRecord, so this count covers every connect
        // message dispatched before the record. A record seen before the first connect gets index
        // -1 and is left out.
        const int index = owner.Count(WM_TCP_CONNECTED) - 1;
        if (index >= 0 && index < static_cast<int>(connections.size()))
            connections[static_cast<std::size_t>(index)].Count(m);
    };

    CTcpManager manager;
    CTcpCommParameter p;
    p.SetWnd(owner.Hwnd());
    p.SetProtocol(COMM_PROTOCOL_VY7);
    p.SetTimeout(4000);
    ASSERT_EQ(p.SetAddress("127.0.0.1"), 1);
    p.SetPort(0);
    ASSERT_EQ(manager.Init(&p), 1) << manager.GetInitError();
    // Port 0 leaves the choice to the system, so the real port can be asked for only after Init
    // has succeeded.
    const std::uint16_t port = manager.GetListenPort();

    SimConfig sim;
    sim.maxStreamMs = 6000;
    FaultConfig faults;
    // The drop at 2000 lies well inside the 6000 of stream, so there is data left for the second
    // connection.
    faults.disconnectAtMs = 2000;
    faults.randomSplits = true;
    SessionConfig session;
    session.speed = 10.0;
    session.reconnectAfterMs = 500;
    const std::string target = "127.0.0.1:" + std::to_string(port);
    CRecorderSession recorder(sim, faults, session, [&] { return CRecorderSession::ConnectTcp(target); });
    // Run blocks, so it gets its own thread while this one pumps the owner. The future is declared
    // after the recorder and its destructor waits for the task, so the recorder cannot go while
    // Run still uses it.
    auto run = std::async(std::launch::async, [&] { return recorder.Run(); });

    auto received = [&] {
        std::uint64_t eeg = 0;
        for (const CConnectionRecords& c : connections)
            eeg += c.eeg;
        return eeg;
    };
    const auto end = std::chrono::steady_clock::now() + 30s;
    // The sent total is compared only once Run has returned, when it no longer grows; comparing
    // earlier could match in mid-stream. The 30 s bound ends the wait if frames are missing, and
    // the checks below then report them.
    while (std::chrono::steady_clock::now() < end &&
           !(run.wait_for(0s) == std::future_status::ready && received() >= recorder.GetEegFramesSent()))
        owner.PumpFor(10ms);
    // Gives surplus or late messages time to show up in the counts.
    owner.PumpFor(100ms);
    recorder.Stop();
    ASSERT_EQ(run.get(), CRecorderSession::kDone);

    // The owner saw the first connection close before the second one came.
    ASSERT_EQ(owner.Count(WM_TCP_CONNECTED), 2);
    ASSERT_GE(owner.Count(WM_TCP_CONN_CLOSE), 1);
    const auto opened = owner.Messages(WM_TCP_CONNECTED);
    const auto closed = owner.Messages(WM_TCP_CONN_CLOSE);
    // Both messages carry the client in lParam, so equal values tie this close to the first
    // connection.
    EXPECT_EQ(closed[0].lParam, opened[0].lParam);
    EXPECT_EQ(owner.Count(QEL::Comm::VY7::WM_VY7_GET_CHANNEL_CONFIG), 2) << "the recorder is read again";
    EXPECT_EQ(owner.Count(QEL::Comm::VY7::WM_VY7_MSG_CHECK_FAIL), 0);

    const std::vector<LinkCount> links = recorder.GetLinks();
    // Stops the test on any other number, which also keeps the loop below inside the connections
    // array.
    ASSERT_EQ(links.size(), 2u);
    EXPECT_GT(links[0].eeg, 0u);
    EXPECT_GT(links[1].eeg, 0u);
    EXPECT_TRUE(recorder.IsStreamDone());
    for (std::size_t i = 0; i < links.size(); ++i) {
        SCOPED_TRACE("connection " + std::to_string(i + 1));
        EXPECT_EQ(connections[i].eeg, links[i].eeg);
        EXPECT_EQ(connections[i].slow, links[i].slow);
        EXPECT_EQ(connections[i].status, links[i].status);
        EXPECT_EQ(connections[i].eegGaps, 0);
        EXPECT_EQ(connections[i].slowGaps, 0);
    }

    // A close message with a non-zero lParam leaves the owner a reference to give back; zero names
    // no client.
    for (const QEL::Win32::MSG& m : closed) {
        if (m.lParam != 0)
            reinterpret_cast<CTcpClient*>(m.lParam)->Release();
    }
    manager.Exit();
}
