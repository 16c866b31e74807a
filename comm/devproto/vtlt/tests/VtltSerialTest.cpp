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
    ASSERT_EQ(owner.WaitFor(WM_SERIAL_OPEN, 1, 60s), 1);

    SessionConfig session;
    session.speed = 10;
    session.durationMs = 10000;
    std::atomic<bool> opened{false};
    CVentilatorSession device(TestDevice(), {}, session,
                              [&] { return opened.exchange(true) ? -1 : dup(pty.master); });
    int result = -1;
    std::thread run([&] { result = device.Run(); });
    // Done, and every record it sent handled.
    const auto end = std::chrono::steady_clock::now() + 120s;
    while (!(device.IsDone() && static_cast<int>(packets.size()) >= device.GetRealtimeSent()) &&
           std::chrono::steady_clock::now() < end)
        owner.PumpFor(20ms);
    owner.PumpFor(200ms);
    device.Stop();
    run.join();
    EXPECT_EQ(result, CVentilatorSession::kDone);
    EXPECT_EQ(owner.Count(WM_VTLT_GET_STATE), 1);
    EXPECT_EQ(owner.Count(WM_VTLT_GET_SETUP), 1);
    EXPECT_EQ(static_cast<int>(packets.size()), device.GetRealtimeSent());
    EXPECT_EQ(packets.size(), 10u);
    for (std::size_t i = 0; i < packets.size(); ++i)
        EXPECT_EQ(packets[i], i + 1);
    for (const Received& r : device.GetReceived())
        EXPECT_TRUE(r.codec == 2 || r.command == 1) << r.command;
    manager.Exit();
}
