// The USB transport on the scripted driver: opening and its failure, reads in
// pieces, the idle timers of the families, write failures, the polling read
// thread and Close, and a whole RQ600 exchange with the simulated recorder.

#include "comm/devproto/CIVY7Client.h"
#include "comm/devproto/rq/CRQ1000Client.h"
#include "comm/devproto/rq/CRQ600Client.h"
#include "comm/devproto/rq/RQ600Messages.h"
#include "comm/tcplink/tests/TestOwner.h"
#include "comm/usblink/CUsbBridge.h"
#include "comm/usblink/CUsbManager.h"
#include "comm/usblink/UsbMessages.h"
#include "comm/usblink/tests/CFakeUsbDriver.h"
#include "tools/src/rq-recorder/CRqSimulator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

using namespace QEL::Comm;
using namespace QEL::Comm::Usb;
using namespace QEL::Comm::Usb::Test;
using namespace QEL::Comm::Test;
using namespace std::chrono_literals;
namespace P600 = QEL::Comm::RQ600;
namespace P1000 = QEL::Comm::RQ1000;

namespace {

// Installs a fake driver for one test and puts the default back.
class UsbLink : public ::testing::Test {
protected:
    // gtest builds a new fixture object for each test, so the driver's scripts and counters start
    // fresh every time.
    void SetUp() override { CUsbDrivers::Install(m_driver); }
    void TearDown() override { CUsbDrivers::Install(nullptr); }

    // Builds a parameter that reports to the fixture's owner window. Tests that must count
    // messages from zero replace that window with SetWnd before Init.
    CUsbCommParameter Device(unsigned short protocol, int timeoutMs = 3000, unsigned number = 0) {
        CUsbCommParameter p;
        p.SetDeviceNumber(number);
        p.SetBaudRate(115200);
        p.SetWnd(m_owner.Hwnd());
        p.SetProtocol(protocol);
        p.SetTimeout(timeoutMs);
        return p;
    }

    // Members are destroyed in reverse order of declaration: the manager goes first, while the
    // owner window and the fake driver still exist.
    std::shared_ptr<CFakeUsbDriver> m_driver = std::make_shared<CFakeUsbDriver>();
    CTestOwner m_owner;
    CUsbManager m_manager;
};

// The open, open-failure and close messages carry the client pointer in lParam. After an open
// failure reported to a window, the test that takes the pointer must also call Release.
CUsbClient* ClientOf(const QEL::Win32::MSG& m) {
    return reinterpret_cast<CUsbClient*>(m.lParam);
}

// A family that keeps the sizes of the blocks it is handed.
class CBlockSizes : public CICommClient {
public:
    void OnConnected() override {}
    // Notes the size and leaves the bytes unread. Blocks arrive while the test thread polls Sizes,
    // hence the mutex.
    void OnReceive(QEL::Util::CByteBuf& block) override {
        std::lock_guard<std::mutex> lock(mutex);
        sizes.push_back(block.ReadableBytes());
    }
    void OnClosed() override {}
    // Returns a copy made under the lock, so the caller can compare it while further blocks come
    // in.
    std::vector<int> Sizes() {
        std::lock_guard<std::mutex> lock(mutex);
        return sizes;
    }
    std::mutex mutex;
    std::vector<int> sizes;
};

class CBlockSizeClient : public CUsbBridge<CBlockSizes> {
public:
    CBlockSizeClient(CUsbManager* manager, const CUsbCommParameter& p) : CUsbBridge(manager, p) {}
};

// Every wait below ends on its state; this only ends a test that hangs.
constexpr auto kLong = 60s;

// Tests the condition before the clock, so a state already reached counts even when no time is
// left. It sleeps between checks and pumps no messages; waits for window messages go through
// CTestOwner instead.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds within) {
    const auto end = std::chrono::steady_clock::now() + within;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

} // namespace

TEST_F(UsbLink, OpensTheFamilyOfTheProtocolAndSetsTheDriver) {
    CUsbCommParameter p = Device(COMM_PROTOCOL_VY7, 2500);
    EXPECT_EQ(CUsbCommParameter().GetDeviceNumber(), 0u);
    ASSERT_EQ(m_manager.Init(&p), 1);
    ASSERT_EQ(m_owner.WaitFor(WM_USB_OPEN, 1, kLong), 1);
    CUsbClient* client = ClientOf(m_owner.Messages(WM_USB_OPEN)[0]);
    EXPECT_EQ(client, m_manager.GetCurrentClient());
    EXPECT_NE(dynamic_cast<VY7::CIVY7Client*>(client), nullptr);
    EXPECT_EQ(client->GetCommType(), COMM_TYPE_USB);
    EXPECT_EQ(m_driver->BaudRate(), 115200u);
    // The parameter has a single time-out, and its 2500 ms must come back as both the read and the
    // write limit.
    unsigned readMs = 0, writeMs = 0;
    EXPECT_EQ(client->GetTimeouts(readMs, writeMs), 1);
    EXPECT_EQ(readMs, 2500u);
    EXPECT_EQ(writeMs, 2500u);
    EXPECT_FALSE(m_driver->Written().empty()) << "the VY7 connect chain started";
    m_manager.Exit();
    EXPECT_EQ(m_manager.GetCurrentClient(), nullptr);
    EXPECT_EQ(m_driver->Closes(), 1);
    // Reopening the same manager after Exit shows that it can be used again and that the family
    // follows the protocol of the new parameter.
    CUsbCommParameter rq600 = Device(COMM_PROTOCOL_RQ600);
    ASSERT_EQ(m_manager.Init(&rq600), 1);
    EXPECT_NE(dynamic_cast<P600::CIRQ600Client*>(m_manager.GetCurrentClient()), nullptr);
    m_manager.Exit();
}

TEST_F(UsbLink, AFailedOpenIsReportedOnceAndTheClientReleasedOnce) {
    m_driver->devices[0].openStatus = kUsbDeviceNotFound;
    CUsbCommParameter p = Device(COMM_PROTOCOL_VY7, 3000, 0);
    EXPECT_EQ(m_manager.Init(&p), 0);
    m_owner.WaitFor(WM_USB_OPEN_FAIL, 1, kLong);
    // The exact size is asserted on the fetched list, so a second report of the same failure would
    // fail the test here.
    const auto failed = m_owner.Messages(WM_USB_OPEN_FAIL);
    ASSERT_EQ(failed.size(), 1u);
    // wParam is the device number: 0 for this device, 7 for the missing one further down.
    EXPECT_EQ(failed[0].wParam, 0u);
    ASSERT_NE(ClientOf(failed[0]), nullptr);
    EXPECT_EQ(ClientOf(failed[0])->IsConnected(), 0);
    EXPECT_EQ(ClientOf(failed[0])->Release(), 1);
    EXPECT_EQ(m_manager.GetCurrentClient(), nullptr);
    // Without an owner window the manager releases it (the leak check would see it otherwise).
    p.SetWnd(nullptr);
    EXPECT_EQ(m_manager.Init(&p), 0);
    CUsbCommParameter missing = Device(COMM_PROTOCOL_RQ600, 3000, 7);
    EXPECT_EQ(m_manager.Init(&missing), 0);
    // Three opens have failed by now but two messages are expected, because the open without an
    // owner window had nowhere to report.
    ASSERT_EQ(m_owner.WaitFor(WM_USB_OPEN_FAIL, 2, kLong), 2);
    EXPECT_EQ(m_owner.Messages(WM_USB_OPEN_FAIL)[1].wParam, 7u);
    ClientOf(m_owner.Messages(WM_USB_OPEN_FAIL)[1])->Release();
    class COther : public CICommParameter {
    } other;
    // A parameter object that is not a CUsbCommParameter must be refused with 0.
    EXPECT_EQ(m_manager.Init(&other), 0);
}

TEST_F(UsbLink, WaitingBytesArriveInPiecesOf1024) {
    Bytes waiting(2500);
    for (size_t i = 0; i < waiting.size(); ++i)
        waiting[i] = static_cast<std::uint8_t>(i);
    // Pushed before Init, so all 2500 bytes are waiting when reading starts. Pushed later, the
    // sizes of the pieces would depend on timing.
    m_driver->Push(waiting);
    // Borrowed pointer: the factory hands the client to the manager, so the test reads it before
    // Exit and not after.
    CBlockSizeClient* spy = nullptr;
    m_manager.SetClientFactory([&spy](CUsbManager* manager, CUsbCommParameter* p) -> CUsbClient* {
        spy = new CBlockSizeClient(manager, *p);
        return spy;
    });
    // The factory above ignores the protocol, so the number does not select a family here.
    CUsbCommParameter p = Device(99);
    ASSERT_EQ(m_manager.Init(&p), 1);
    ASSERT_TRUE(WaitUntil([&] { return spy->Sizes().size() >= 3; }, kLong));
    // Two full pieces and the rest: 2500 - 2 * 1024 = 452.
    EXPECT_EQ(spy->Sizes(), (std::vector<int>{1024, 1024, 452}));
    EXPECT_EQ(spy->GetRecvBytes(), 2500u);
    m_manager.Exit();
}

TEST_F(UsbLink, IdleTimersOfTheFamilies) {
    // VY7: once, with the time-out as the period.
    CUsbCommParameter vy7 = Device(COMM_PROTOCOL_VY7, 50);
    ASSERT_EQ(m_manager.Init(&vy7), 1);
    ASSERT_EQ(m_owner.WaitFor(WM_USB_TIMEOUT, 1, kLong), 1);
    // 300 ms covers six periods of 50 ms, so a timer that kept running would raise the count above
    // 1. The timer id of 0 below confirms that it was stopped.
    m_owner.PumpFor(300ms);
    EXPECT_EQ(m_owner.Count(WM_USB_TIMEOUT), 1);
    EXPECT_EQ(m_manager.GetCurrentClient()->GetTimerId(), 0u);
    m_manager.Exit();

    // Echo (protocol 9): the timer Connect started reports at every tick.
    CTestOwner echoOwner;
    CUsbCommParameter echo = Device(9, 60);
    // A window of its own, so the time-out already counted for VY7 does not add to the echo
    // client's three.
    echo.SetWnd(echoOwner.Hwnd());
    ASSERT_EQ(m_manager.Init(&echo), 1);
    EXPECT_EQ(echoOwner.WaitFor(WM_USB_TIMEOUT, 3, kLong), 3);
    // Taken before the push: growth by exactly three bytes marks the echo as complete, and
    // comparing just the last three keeps earlier writes out of it.
    const size_t writtenBefore = m_driver->Written().size();
    m_driver->Push({1, 2, 3});
    ASSERT_TRUE(WaitUntil([&] { return m_driver->Written().size() == writtenBefore + 3; }, kLong));
    const Bytes written = m_driver->Written();
    EXPECT_EQ(Bytes(written.end() - 3, written.end()), (Bytes{1, 2, 3})) << "echoed";
    m_manager.Exit();

    // RQ1000: the 1 s timer reports at every tick of silence.
    CTestOwner rqOwner;
    m_manager.SetClientFactory([](CUsbManager* manager, CUsbCommParameter* p) -> CUsbClient* {
        // Creates the usual client for the protocol, then sets the password before Init gets the
        // client back. The cast to a reference throws std::bad_cast if another family was created.
        CUsbClient* client = CUsbClient::GetUsbClient(manager, p);
        dynamic_cast<P1000::CRQ1000Client&>(*client).SetPassword("USBPASS123");
        return client;
    });
    CUsbCommParameter rq = Device(COMM_PROTOCOL_RQ1000, 0);
    rq.SetWnd(rqOwner.Hwnd());
    ASSERT_EQ(m_manager.Init(&rq), 1);
    EXPECT_EQ(rqOwner.WaitFor(WM_USB_TIMEOUT, 2, kLong), 2);
    // A non-zero id after two reports means the timer is still running, unlike the one of VY7.
    EXPECT_NE(m_manager.GetCurrentClient()->GetTimerId(), 0u);
    m_manager.Exit();
}

TEST_F(UsbLink, DriverFailuresAreReported) {
    struct Case {
        // Not just a label: a name beginning with "write" makes the loop expect Send to fail, so
        // renaming a case can change what is checked.
        std::string name;
        std::function<void(CFakeUsbDriver&)> script;
        // Time-outs come before errors because the loop collects them by type in that order. The
        // order in which the two types arrived is not checked.
        std::vector<QEL::Win32::UINT> expected;
        int flushes;
    };
    const Case cases[] = {
        {"write time-out",
         [](CFakeUsbDriver& d) { d.ScriptWrite(kUsbWriteTimedOut); },
         {WM_USB_TIMEOUT, WM_USB_ERROR},
         0},
        {"write failure", [](CFakeUsbDriver& d) { d.ScriptWrite(kUsbIoError); }, {WM_USB_ERROR}, 0},
        {"queue overrun",
         [](CFakeUsbDriver& d) {
             // Here the poll succeeds and its queue state carries the overrun, which must cause
             // one flush. In the next case the poll itself fails and nothing is flushed.
             d.ScriptQueue({kUsbSuccess, kUsbQueueOverrun, 10});
         },
         {WM_USB_ERROR},
         1},
        {"failed queue poll",
         [](CFakeUsbDriver& d) {
             d.ScriptQueue({kUsbIoError, kUsbQueueEmpty, 0});
         },
         {WM_USB_ERROR},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own driver and owner, so flush counts and messages of one case cannot
        // leak into the next.
        auto driver = std::make_shared<CFakeUsbDriver>();
        CUsbDrivers::Install(driver);
        CTestOwner owner;
        CUsbCommParameter p = Device(9, 0);
        p.SetWnd(owner.Hwnd());
        // Scripted before Init, because the read thread can poll the queue as soon as the device
        // is open.
        c.script(*driver);
        ASSERT_EQ(m_manager.Init(&p), 1);
        CUsbClient* client = m_manager.GetCurrentClient();
        const Bytes block{0xA5, 0x01};
        const int sent = client->Send(block.data(), 2);
        // Waits for the last expected message, then pumps 30 ms more so that surplus messages are
        // collected too and fail the comparison.
        owner.WaitFor(c.expected.back(), 1, kLong);
        owner.PumpFor(30ms);
        std::vector<QEL::Win32::UINT> got;
        for (const QEL::Win32::MSG& m : owner.Messages(WM_USB_TIMEOUT))
            got.push_back(m.message);
        for (const QEL::Win32::MSG& m : owner.Messages(WM_USB_ERROR))
            got.push_back(m.message);
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(driver->Flushes(), c.flushes);
        // rfind from position 0 is a "starts with" test: "write failure" gives 0, "queue overrun"
        // gives npos.
        const bool writeFails = c.name.rfind("write", 0) == 0;
        EXPECT_EQ(sent, writeFails ? 0 : 1);
        EXPECT_EQ(client->GetSendBytes(), writeFails ? 0u : 2u);
        EXPECT_EQ(client->IsConnected(), 1) << "the link stays open";
        m_manager.Exit();
    }
}

TEST_F(UsbLink, TheDeviceListSkipsUnreadableProductStrings) {
    // The second device fails when its product string is read. The list must leave it out, keep
    // the order of the others and still return 1.
    m_driver->devices = {FakeDevice{"Bridge A"}, FakeDevice{"", kUsbIoError}, FakeDevice{"Bridge C"}};
    std::vector<std::string> products;
    EXPECT_EQ(CUsbComm::GetDeviceList(products), 1);
    EXPECT_EQ(products, (std::vector<std::string>{"Bridge A", "Bridge C"}));
    m_driver->countStatus = kUsbIoError;
    products.clear();
    EXPECT_EQ(CUsbComm::GetDeviceList(products), 0);
    CUsbDrivers::Install(nullptr);
    EXPECT_EQ(CUsbComm::GetDeviceList(products), 1) << "no devices without a USB bridge library";
    EXPECT_TRUE(products.empty());
    CUsbCommParameter p = Device(COMM_PROTOCOL_VY7);
    // Without a driver, Init fails like any other open: it returns 0 and sends a client that the
    // receiver has to release.
    EXPECT_EQ(m_manager.Init(&p), 0);
    ASSERT_EQ(m_owner.WaitFor(WM_USB_OPEN_FAIL, 1, kLong), 1);
    ClientOf(m_owner.Messages(WM_USB_OPEN_FAIL)[0])->Release();
}

TEST_F(UsbLink, AnIdleReadThreadPollsOncePerTickAndCloseEndsIt) {
    CUsbCommParameter p = Device(9, 0);
    ASSERT_EQ(m_manager.Init(&p), 1);
    CUsbClient* client = m_manager.GetCurrentClient();
    const int before = m_driver->QueuePolls();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitUntil([&] { return m_driver->QueuePolls() - before >= 5; }, kLong));
    const auto idleMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    const int polls = m_driver->QueuePolls() - before;
    // The allowance of 2 covers the polls at both ends of the interval and the milliseconds cut
    // off by the cast. With a tick of 10 ms, for example, 50 ms would allow 50 / 10 + 2 = 7 polls.
    EXPECT_LE(polls, idleMs / CUsbComm::kPollTick.count() + 2) << "no spinning while idle";
    // Close ends the thread at its next tick (a loaded machine may take its time).
    client->Close();
    EXPECT_EQ(client->IsConnected(), 0);
    // Read straight after Close returns, so an equal count 30 ms later shows that Close had waited
    // for the last poll.
    const int afterClose = m_driver->QueuePolls();
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(m_driver->QueuePolls(), afterClose) << "the read thread has ended";
    ASSERT_EQ(m_owner.WaitFor(WM_USB_CLOSE, 1, kLong), 1);
    EXPECT_EQ(ClientOf(m_owner.Messages(WM_USB_CLOSE)[0]), client);
    client->Close();
    m_owner.PumpFor(30ms);
    EXPECT_EQ(m_owner.Count(WM_USB_CLOSE), 1) << "a closed client is not reported again";
    m_manager.Exit();
}

TEST_F(UsbLink, AnRQ600RecorderOverTheDriver) {
    using namespace QEL::Tools::RqSim;
    RqConfig config;
    config.model = RqModel::RQ600;
    config.image = MakeRq600Image(DefaultRq600Records());
    CRqSimulator sim(config);
    std::mutex simMutex;
    // The callback plays the recorder: each written block goes into the simulator and its replies
    // are queued for reading. The mutex covers the simulator but not the pushes. sim and simMutex
    // are captured by reference, so the link must be shut down before they go out of scope, which
    // Exit does at the end.
    m_driver->onWrite = [&](const Bytes& block) {
        std::deque<Bytes> replies;
        {
            std::lock_guard<std::mutex> lock(simMutex);
            sim.OnReceive(block.data(), static_cast<int>(block.size()));
            sim.TakeFrames(replies);
        }
        for (const Bytes& reply : replies)
            m_driver->Push(reply);
    };
    CUsbCommParameter p = Device(COMM_PROTOCOL_RQ600);
    ASSERT_EQ(m_manager.Init(&p), 1);
    ASSERT_EQ(m_owner.WaitFor(P600::WM_RQ600_GET_INDEX, 1, kLong), 1);
    auto* rq = dynamic_cast<P600::CRQ600Client*>(m_manager.GetCurrentClient());
    ASSERT_NE(rq, nullptr);
    rq->DownloadDetailed(7);
    ASSERT_EQ(m_owner.WaitFor(P600::WM_RQ600_GET_DETAILED, 4, kLong), 4);
    int length = 0;
    const unsigned char* data = rq->GetDetailed(length);
    // Keeps the callback out of the simulator while its image is read for the comparison.
    std::lock_guard<std::mutex> lock(simMutex);
    // The expected data starts at 4196 + 32 = 4228 and is 6144 - 4228 = 1916 bytes long, so it
    // ends at 12 * 512 = 6144.
    EXPECT_EQ(Bytes(data, data + length), sim.GetImage().Read(4196 + 32, 12 * 512 - (4196 + 32)));
    m_manager.Exit();
}
