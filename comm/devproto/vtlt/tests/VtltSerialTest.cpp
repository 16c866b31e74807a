// The ventilator client behind the serial transport: the simulator plays the
// device on the master side of a pseudo-terminal.

#include "comm/devproto/CommTypes.h"
#include "comm/devproto/vtlt/CQelRealtime.h"
#include "comm/devproto/vtlt/VtltMessages.h"
#include "comm/devproto/vtlt/tests/VtltTestSupport.h"
#include "comm/seriallink/CSerialManager.h"
#include "comm/seriallink/SerialMessages.h"
#include "platform/serialport/tests/PtyPair.h"
#include "tools/src/ventilator/CVentilatorSession.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace QEL::Comm;
using namespace QEL::Comm::Serial;
using namespace QEL::Comm::Vtlt;
using namespace QEL::Comm::Vtlt::Test;
using namespace QEL::Tools::VentilatorSim;
using namespace std::chrono_literals;

TEST(VtltSerial, SimulatorOverAPseudoTerminalWalksTheChainAndStreams) {
    CTestSettings settings;
    COwner owner;
    std::vector<std::uint32_t> packets;
    owner.onRecord = [&](const QEL::Win32::MSG& m) {
        packets.push_back(reinterpret_cast<CQelRealtime*>(m.lParam)->GetPacketNumber());
    };
    QEL::SerialPort::Test::PtyPair pty;
    ASSERT_FALSE(pty.slave.empty());
    CSerialManager manager;
    CSerialCommParameter p;
    p.SetName(pty.slave);
    p.SetBaudRate(230400);
    p.SetByteSize(8);
    p.SetParity(0);
    p.SetStopBits(0);
    p.SetWnd(owner.Hwnd());
    p.SetProtocol(COMM_PROTOCOL_VTLT);
    p.SetTimeout(8000);
    ASSERT_EQ(manager.Init(&p), 1);
    ASSERT_EQ(owner.WaitFor(WM_SERIAL_OPEN, 1, 60s), 1) << "the serial line opened";

    // The device plays until the test has ten records and stops it: one that
    // ended on its own clock (at ten times speed) could end before a loaded
    // machine walked the handshake.
    SessionConfig session;
    session.speed = 10;
    session.durationMs = -1;
    std::atomic<bool> opened{false};
    CVentilatorSession device(TestDevice(), {}, session,
                              [&] { return opened.exchange(true) ? -1 : dup(pty.master); });
    int result = -1;
    std::thread run([&] { result = device.Run(); });
    const bool streamed = owner.PumpUntil([&] { return packets.size() >= 10; }, 60s);
    device.Stop();
    run.join();
    ASSERT_TRUE(streamed) << "ten records arrived, " << packets.size() << " did; " << Describe(device);
    // Every record it sent handled (the pseudo-terminal's master stays open).
    ASSERT_TRUE(
        owner.PumpUntil([&] { return static_cast<int>(packets.size()) >= device.GetRealtimeSent(); }, 60s))
        << "every record sent arrived, " << packets.size() << " did; " << Describe(device);
    owner.PumpFor(200ms);
    EXPECT_EQ(result, CVentilatorSession::kDone);
    // The state is asked again on each heartbeat until its answer came (a
    // loaded machine may see two answers); the sequence runs once.
    EXPECT_GE(owner.Count(WM_VTLT_GET_STATE), 1);
    EXPECT_EQ(owner.Count(WM_VTLT_GET_FLAG), 1);
    EXPECT_EQ(owner.Count(WM_VTLT_GET_SETUP), 1);
    EXPECT_EQ(static_cast<int>(packets.size()), device.GetRealtimeSent());
    for (std::size_t i = 0; i < packets.size(); ++i)
        EXPECT_EQ(packets[i], i + 1);
    for (const Received& r : device.GetReceived())
        EXPECT_TRUE(r.codec == 2 || r.command == 1) << r.command;
    manager.Exit();
}
