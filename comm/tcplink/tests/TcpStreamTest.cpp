// A night of ten minutes from the recorder simulator at 20 times real time,
// over a loopback connection into the VY7 client behind the TCP transport,
// read at once and read in paced batches.

#include "comm/devproto/VY7Messages.h"
#include "comm/tcplink/CTcpClient.h"
#include "comm/tcplink/CTcpManager.h"
#include "comm/devproto/CommTypes.h"
#include "comm/tcplink/TcpMessages.h"
#include "comm/tcplink/tests/SimDevice.h"
#include "comm/tcplink/tests/TestOwner.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

using namespace QEL::Comm;
using namespace QEL::Comm::Tcp;
using namespace QEL::Comm::Test;
using namespace std::chrono_literals;

namespace {

// Ten minutes of stream into a listening VY7 manager with the given stream
// read pace; `pacedWhileStreaming` gets the client's pace in mid-stream.
void StreamTenMinutes(int streamReadPace, int& pacedWhileStreaming) {
    constexpr std::uint64_t kStreamMs = 10 * 60 * 1000;
    CTestOwner owner;
    CEegCounter counter;
    owner.onRecord = [&](const QEL::Win32::MSG& m) { counter(m); };

    // Port 0: the manager listens on a port the system picks and names it.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

    CTcpManager manager;
    CTcpCommParameter p;
    p.SetWnd(owner.Hwnd());
    p.SetProtocol(COMM_PROTOCOL_VY7);
    // A time-out no stall of a loaded machine reaches: none may come.
    p.SetTimeout(600000);
    p.SetStreamReadPace(streamReadPace);
    p.SetSockAddr(reinterpret_cast<const sockaddr*>(&address));
    ASSERT_EQ(manager.Init(&p), 1);
    address.sin_port = htons(manager.GetListenPort());
    ASSERT_NE(address.sin_port, 0);

    // Listening from Init on: the system queues the connection at once.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0)
        << strerror(errno);
    ASSERT_GE(fd, 0);
    {
        CSimDevice recorder(fd, 20.0, kStreamMs);
        const auto end = std::chrono::steady_clock::now() + 300s;
        while (std::chrono::steady_clock::now() < end &&
               !(recorder.IsStreamDone() && counter.records >= recorder.EegFramesSent())) {
            owner.PumpFor(20ms);
            if (pacedWhileStreaming < 0 && counter.records > 0 && owner.Count(WM_TCP_CONNECTED) == 1)
                pacedWhileStreaming =
                    reinterpret_cast<CTcpClient*>(owner.Messages(WM_TCP_CONNECTED)[0].lParam)->GetReadPace();
        }
        owner.PumpFor(200ms);
        EXPECT_TRUE(recorder.IsStreamDone());
        EXPECT_EQ(counter.records, recorder.EegFramesSent());
        recorder.Stop();
    }
    EXPECT_EQ(counter.records, kStreamMs / 4 + 1);
    EXPECT_EQ(counter.gaps, 0);
    EXPECT_EQ(owner.Count(QEL::Comm::VY7::WM_VY7_MSG_CHECK_FAIL), 0);
    EXPECT_EQ(owner.Count(WM_TCP_TIMEOUT), 0);
    EXPECT_EQ(owner.Count(QEL::Comm::VY7::WM_VY7_GET_CHANNEL_CONFIG), 1);
    manager.Exit();
    close(fd);
}

} // namespace

TEST(TcpStream, TenMinutesAtTwentyTimesSpeedArriveWithoutLoss) {
    int pace = -1;
    StreamTenMinutes(0, pace);
    EXPECT_EQ(pace, 0);
}

// Batched reads lose and reorder nothing; the pace holds from the upload's
// start on (the connect chain before it is read at once).
TEST(TcpStream, PacedReadsOfTheUploadKeepEveryFrameInOrder) {
    int pace = -1;
    StreamTenMinutes(40, pace);
    EXPECT_EQ(pace, 40);
}
