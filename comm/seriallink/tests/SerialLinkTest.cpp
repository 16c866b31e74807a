/*
 * Drives the serial manager and its clients over pseudo-terminal pairs, with a test window as
 * owner. Most cases build a parameter with Line, call Init, then check the messages that reach the
 * window, the current client and the byte counters. The test side plays the device on the master
 * end while the client opens the slave end. Clients still current at the end are destroyed through
 * Exit, which the manager's destructor also calls.
 */
#include "comm/devproto/CIVY7Client.h"
#include "comm/devproto/vtlt/CVtltClient.h"
#include "comm/seriallink/CSerialBridge.h"
#include "comm/seriallink/CSerialManager.h"
#include "comm/seriallink/SerialMessages.h"
#include "platform/serialport/tests/PtyPair.h"
#include "comm/tcplink/tests/TestOwner.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace QEL::Comm;
using namespace QEL::Comm::Serial;
using namespace QEL::Comm::Test;
using QEL::SerialPort::Test::PtyPair;
using namespace std::chrono_literals;

namespace {

// Every wait below ends on its state; this only ends a test that hangs.
constexpr auto kLong = 60s;

// Gives 8 data bits, no parity and one stop bit, as both parity and stop bits use code 0 here. The
// default time-out of 0 keeps the VY7 idle timer off.
CSerialCommParameter Line(const std::string& device, unsigned short protocol, QEL::Win32::HWND owner,
                          int timeoutMs = 0) {
    CSerialCommParameter p;
    p.SetName(device);
    p.SetBaudRate(230400);
    p.SetByteSize(8);
    p.SetParity(0);
    p.SetStopBits(0);
    p.SetWnd(owner);
    p.SetProtocol(protocol);
    p.SetTimeout(timeoutMs);
    return p;
}

// Valid only for messages whose lParam is a client; the close posted by a last release carries 0
// and gives null.
CSerialClient* ClientOf(const QEL::Win32::MSG& m) {
    return reinterpret_cast<CSerialClient*>(m.lParam);
}

// A family in the manner of the RQ recorders: its idle timer always runs and
// every tick of silence is reported.
class CQuietFamily : public CICommClient {
public:
    void OnConnected() override {}
    void OnReceive(QEL::Util::CByteBuf&) override {}
    void OnClosed() override {}
};

// Overrides the bridge's OnConnected to set a 100 ms timer whatever the time-out is, and keeps the
// base OnTimer, which does not stop the timer after a report.
class CTickingClient : public CSerialBridge<CQuietFamily> {
public:
    CTickingClient(CSerialManager* manager, const CSerialCommParameter& p) : CSerialBridge(manager, p) {}
    void OnConnected() override { SetTimer(100, 10); }
};

// A parameter of the wrong type, for the dynamic_cast at the start of Init.
class COtherParameter : public CICommParameter {};

} // namespace

TEST(SerialCommParameter, StartsEmptyAndNamesComPortsAfterTheirTty) {
    CSerialCommParameter p;
    EXPECT_EQ(p.GetName(), "");
    EXPECT_EQ(p.GetBaudRate(), 0u);
    EXPECT_EQ(p.GetProtocol(), 0);
    EXPECT_EQ(p.GetWnd(), nullptr);
    p.SetName(static_cast<unsigned short>(3));
    EXPECT_EQ(p.GetName(), "/dev/ttyS2");
    // 300 bytes go in and the first 255 stay.
    p.SetName(std::string(300, 'a'));
    EXPECT_EQ(p.GetName().size(), 255u);
}

TEST(SerialManager, OpensAVY7LinkAndStartsTheConnectChain) {
    PtyPair pty;
    CTestOwner owner;
    CSerialManager manager;
    CSerialCommParameter p = Line(pty.slave, COMM_PROTOCOL_VY7, owner.Hwnd(), 3000);
    ASSERT_EQ(manager.Init(&p), 1);
    ASSERT_EQ(owner.WaitFor(WM_SERIAL_OPEN, 1, kLong), 1);
    CSerialClient* client = ClientOf(owner.Messages(WM_SERIAL_OPEN)[0]);
    EXPECT_EQ(client, manager.GetCurrentClient());
    // The family face is a separate base beside CSerialClient, so dynamic_cast has to cross over
    // to it.
    EXPECT_NE(dynamic_cast<QEL::Comm::VY7::CIVY7Client*>(client), nullptr);
    EXPECT_EQ(client->GetCommType(), COMM_TYPE_SERIAL);
    EXPECT_EQ(client->IsConnected(), 1);
    // A byte on the master end proves that OnConnected went through the bridge to the family and
    // that the family's Send came back to the port.
    EXPECT_GT(pty.Read(1, kLong).size(), 0u) << "the first request of the chain";
    EXPECT_NE(client->GetTimerId(), 0u);
    manager.Exit();
    EXPECT_EQ(manager.GetCurrentClient(), nullptr);
    // A second Exit finds no current client and returns at once.
    manager.Exit();
}

TEST(SerialManager, APortThatCannotOpenIsHandedToTheOwnerOrReleased) {
    CTestOwner owner;
    CSerialManager manager;
    COtherParameter other;
    // Refused before any window is looked up, so no message is posted and the first failure below
    // belongs to the missing port.
    EXPECT_EQ(manager.Init(&other), 0);
    CSerialCommParameter missing = Line("/dev/ttyNoSuchPort", COMM_PROTOCOL_VY7, owner.Hwnd());
    EXPECT_EQ(manager.Init(&missing), 0);
    ASSERT_EQ(owner.WaitFor(WM_SERIAL_OPEN_FAIL, 1, kLong), 1);
    CSerialClient* failed = ClientOf(owner.Messages(WM_SERIAL_OPEN_FAIL)[0]);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->IsConnected(), 0);
    // The owner holds the only reference, so this release is the last and returns 1. The port was
    // never open, so no close message follows.
    EXPECT_EQ(failed->Release(), 1);
    EXPECT_EQ(manager.GetCurrentClient(), nullptr);
    // Without an owner the manager releases it (the leak check would see it otherwise).
    CSerialCommParameter unowned = Line("/dev/ttyNoSuchPort", COMM_PROTOCOL_VY7, nullptr);
    EXPECT_EQ(manager.Init(&unowned), 0);
    // The ventilator's client is made and reported the same way.
    CSerialCommParameter ventilator = Line("/dev/ttyNoSuchPort", COMM_PROTOCOL_VTLT, owner.Hwnd());
    EXPECT_EQ(manager.Init(&ventilator), 0);
    ASSERT_EQ(owner.WaitFor(WM_SERIAL_OPEN_FAIL, 2, kLong), 2);
    CSerialClient* ventilatorClient = ClientOf(owner.Messages(WM_SERIAL_OPEN_FAIL)[1]);
    ASSERT_NE(dynamic_cast<QEL::Comm::Vtlt::CVtltClient*>(ventilatorClient), nullptr);
    EXPECT_EQ(ventilatorClient->Release(), 1);
}

// Nothing is written to the master end, so no received block renews the last tick. The timer ticks
// each second, so the first tick already finds more than 300 ms of silence.
TEST(SerialClient, AVY7LinkReportsSilenceOnce) {
    PtyPair pty;
    CTestOwner owner;
    CSerialManager manager;
    CSerialCommParameter p = Line(pty.slave, COMM_PROTOCOL_VY7, owner.Hwnd(), 300);
    ASSERT_EQ(manager.Init(&p), 1);
    ASSERT_EQ(owner.WaitFor(WM_SERIAL_TIMEOUT, 1, kLong), 1);
    // Longer than one tick of 1000 ms, so a timer left running would have reported again.
    owner.PumpFor(1500ms);
    EXPECT_EQ(owner.Count(WM_SERIAL_TIMEOUT), 1);
    EXPECT_EQ(ClientOf(owner.Messages(WM_SERIAL_TIMEOUT)[0]), manager.GetCurrentClient());
    EXPECT_EQ(manager.GetCurrentClient()->IsConnected(), 1) << "silence does not close";
    manager.Exit();
}

TEST(SerialClient, AVY7LinkWithoutTimeoutRunsNoTimer) {
    PtyPair pty;
    CTestOwner owner;
    CSerialManager manager;
    CSerialCommParameter p = Line(pty.slave, COMM_PROTOCOL_VY7, owner.Hwnd(), 0);
    ASSERT_EQ(manager.Init(&p), 1);
    EXPECT_EQ(manager.GetCurrentClient()->GetTimerId(), 0u);
    manager.Exit();
}

// With a time-out of 0, any measurable silence counts. Four reports therefore take about four
// ticks of 100 ms, and a client that stopped its timer after the first would never reach them.
TEST(SerialClient, ATickingFamilyReportsSilenceAtEveryTick) {
    PtyPair pty;
    CTestOwner owner;
    CSerialManager manager;
    manager.SetClientFactory([](CSerialManager* m, CSerialCommParameter* p) -> CSerialClient* {
        return new CTickingClient(m, *p);
    });
    // The protocol number has no effect here, because the factory set above makes the same client
    // for all of them.
    CSerialCommParameter p = Line(pty.slave, COMM_PROTOCOL_RQ600, owner.Hwnd(), 0);
    ASSERT_EQ(manager.Init(&p), 1);
    EXPECT_GE(owner.WaitFor(WM_SERIAL_TIMEOUT, 4, kLong), 4);
    manager.Exit();
}

TEST(SerialClient, EchoProtocolWritesEveryBlockBackWithoutATimer) {
    PtyPair pty;
    CTestOwner owner;
    CSerialManager manager;
    // Number 7 has no family and so gets the echo client. The time-out of 100 ms is set to show
    // that this client ignores it.
    CSerialCommParameter p = Line(pty.slave, 7, owner.Hwnd(), 100);
    ASSERT_EQ(manager.Init(&p), 1);
    CSerialClient* client = manager.GetCurrentClient();
    EXPECT_EQ(client->GetTimerId(), 0u);
    ASSERT_EQ(write(pty.master, "echo me", 7), 7);
    EXPECT_EQ(pty.Read(7, kLong), "echo me");
    // Three times the time-out. The wait also gives the watch thread time to finish: it adds to
    // the receive counter only after OnReceive has sent the echo.
    owner.PumpFor(300ms);
    EXPECT_EQ(owner.Count(WM_SERIAL_TIMEOUT), 0);
    EXPECT_EQ(client->GetRecvBytes(), 7u);
    EXPECT_EQ(client->GetSendBytes(), 7u);
    manager.Exit();
}

TEST(SerialClient, CloseIsReportedOnceWithTheClient) {
    PtyPair pty;
    CTestOwner owner;
    CSerialManager manager;
    CSerialCommParameter p = Line(pty.slave, COMM_PROTOCOL_VY7, owner.Hwnd(), 3000);
    ASSERT_EQ(manager.Init(&p), 1);
    CSerialClient* client = manager.GetCurrentClient();
    client->Close();
    // The port is already closed, so this call returns before Notify.
    client->Close();
    ASSERT_EQ(owner.WaitFor(WM_SERIAL_CLOSE, 1, kLong), 1);
    // Leaves time for a stray second message to arrive before the count is checked.
    owner.PumpFor(200ms);
    ASSERT_EQ(owner.Count(WM_SERIAL_CLOSE), 1);
    EXPECT_EQ(ClientOf(owner.Messages(WM_SERIAL_CLOSE)[0]), client);
    EXPECT_EQ(client->IsConnected(), 0);
    EXPECT_EQ(client->Send("x", 1), 0);
    // Close keeps the reference, so the client is still alive here. The last release destroys it,
    // and its destructor clears the manager's pointer.
    EXPECT_EQ(client->Release(), 1);
    EXPECT_EQ(manager.GetCurrentClient(), nullptr);
}

TEST(SerialClient, TheLastReleaseOfAnOpenClientReportsTheCloseWithoutIt) {
    PtyPair pty;
    CTestOwner owner;
    CSerialManager manager;
    CSerialCommParameter p = Line(pty.slave, COMM_PROTOCOL_VY7, owner.Hwnd(), 3000);
    ASSERT_EQ(manager.Init(&p), 1);
    manager.GetCurrentClient()->Retain(); // another holder: Exit still destroys it
    manager.Exit();
    EXPECT_EQ(manager.GetCurrentClient(), nullptr);
    ASSERT_EQ(owner.WaitFor(WM_SERIAL_CLOSE, 1, kLong), 1);
    // Exit destroyed the client before this message is examined, so a pointer in it would dangle.
    EXPECT_EQ(owner.Messages(WM_SERIAL_CLOSE)[0].lParam, 0);
}

TEST(SerialClient, ALongWriteCompletesOrReportsTheShortfall) {
    PtyPair pty;
    CTestOwner owner;
    CSerialManager manager;
    CSerialCommParameter p = Line(pty.slave, 7, owner.Hwnd());
    ASSERT_EQ(manager.Init(&p), 1);
    CSerialClient* client = manager.GetCurrentClient();
    std::string block(200000, '\0');
    // The pattern repeats every 23 bytes, which does not divide a block of 1024: losing one block
    // would shift the letters by 12, and the comparison would show it.
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>('a' + i % 23);

    std::string got;
    // Send returns only when the block is written or the write stalls, so the other end has to be
    // read at the same time. The join below makes got safe to compare.
    std::thread reader([&] { got = pty.Read(block.size(), kLong); });
    EXPECT_EQ(client->Send(block.data(), static_cast<int>(block.size())), 1);
    reader.join();
    EXPECT_EQ(got, block);
    EXPECT_EQ(client->GetSendBytes(), block.size());

    // Nobody reads now: the terminal's queue fills and the write stalls.
    client->SetWriteStallTimeout(100ms);
    // The counter already holds the first 200000 bytes, so only the difference belongs to the
    // stalled write.
    const std::uint32_t before = client->GetSendBytes();
    EXPECT_EQ(client->Send(block.data(), static_cast<int>(block.size())), 0);
    // What went out before the stall is counted, but it must be less than the whole block.
    EXPECT_LT(client->GetSendBytes() - before, block.size());
    manager.Exit();
}
