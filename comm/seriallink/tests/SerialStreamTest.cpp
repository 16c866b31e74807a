// A night of ten minutes from the recorder simulator at 20 times real time,
// over a pseudo-terminal at 230400 8N1 into the VY7 client behind the serial
// transport.

#include "comm/devproto/CommTypes.h"
#include "comm/devproto/VY7Messages.h"
#include "comm/seriallink/CSerialManager.h"
#include "comm/seriallink/SerialMessages.h"
#include "platform/serialport/tests/PtyPair.h"
#include "comm/tcplink/tests/SimDevice.h"
#include "comm/tcplink/tests/TestOwner.h"

#include <gtest/gtest.h>

using namespace QEL::Comm;
using namespace QEL::Comm::Serial;
using namespace QEL::Comm::Test;
using QEL::SerialPort::Test::PtyPair;
using namespace std::chrono_literals;

TEST(SerialStream, TenMinutesAtTwentyTimesSpeedArriveWithoutLoss) {
    constexpr std::uint64_t kStreamMs = 10 * 60 * 1000;
    PtyPair pty;
    CTestOwner owner;
    CEegCounter counter;
    owner.onRecord = [&](const QEL::Win32::MSG& m) { counter(m); };

    CSerialManager manager;
    CSerialCommParameter p;
    p.SetName(pty.slave);
    p.SetBaudRate(230400);
    p.SetByteSize(8);
    p.SetWnd(owner.Hwnd());
    p.SetProtocol(COMM_PROTOCOL_VY7);
    // A time-out no stall of a loaded machine reaches: none may come.
    p.SetTimeout(600000);
    {
        CSimDevice recorder(pty.master, 20.0, kStreamMs);
        ASSERT_EQ(manager.Init(&p), 1);
        const auto end = std::chrono::steady_clock::now() + 300s;
        while (std::chrono::steady_clock::now() < end &&
               !(recorder.IsStreamDone() && counter.records >= recorder.EegFramesSent()))
            owner.PumpFor(20ms);
        owner.PumpFor(200ms);
        EXPECT_TRUE(recorder.IsStreamDone());
        EXPECT_EQ(counter.records, recorder.EegFramesSent());
        recorder.Stop();
    }
    EXPECT_EQ(counter.records, kStreamMs / 4 + 1);
    EXPECT_EQ(counter.gaps, 0);
    EXPECT_EQ(owner.Count(QEL::Comm::VY7::WM_VY7_MSG_CHECK_FAIL), 0);
    EXPECT_EQ(owner.Count(WM_SERIAL_TIMEOUT), 0);
    EXPECT_EQ(owner.Count(QEL::Comm::VY7::WM_VY7_GET_CHANNEL_CONFIG), 1);
    manager.Exit();
}
