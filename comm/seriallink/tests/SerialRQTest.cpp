// The RQ600 and RQ1000 recorders over a pseudo-terminal: the simulated
// recorder plays on the master side, the serial link opens the slave.

#include "comm/devproto/rq/CRQ1000Client.h"
#include "comm/devproto/rq/CRQ600Client.h"
#include "comm/devproto/rq/RQ1000Messages.h"
#include "comm/devproto/rq/RQ600Messages.h"
#include "comm/seriallink/CSerialClient.h"
#include "comm/seriallink/CSerialManager.h"
#include "comm/seriallink/SerialMessages.h"
#include "comm/tcplink/tests/TestOwner.h"
#include "platform/serialport/tests/PtyPair.h"
#include "tools/src/rq-recorder/CRqSession.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

using namespace QEL::Comm;
using namespace QEL::Comm::Serial;
using namespace QEL::Comm::Test;
using namespace QEL::Tools::RqSim;
using QEL::SerialPort::Test::PtyPair;
using namespace std::chrono_literals;
namespace P600 = QEL::Comm::RQ600;
namespace P1000 = QEL::Comm::RQ1000;

namespace {

// Every wait below ends on its state; this only ends a test that hangs.
constexpr auto kLong = 60s;

// Only the device, the protocol number and the owner window differ between the tests. The result
// is a copy, and each test keeps it in a local of its own, since Init takes a pointer to it.
CSerialCommParameter Line(const std::string& device, unsigned short protocol, QEL::Win32::HWND owner) {
    CSerialCommParameter p;
    p.SetName(device);
    p.SetBaudRate(230400);
    p.SetByteSize(8);
    p.SetWnd(owner);
    p.SetProtocol(protocol);
    p.SetTimeout(3000);
    return p;
}

// The simulated recorder on its own thread, on a descriptor of the master side.
class CRecorderThread {
public:
    // The session gets a duplicate of the descriptor, so the pair's own master descriptor stays
    // open whatever the session does with its copy.
    CRecorderThread(RqConfig config, int master)
        : m_session(std::move(config), dup(master), {}, true), m_thread([this] { m_session.Run(); }) {}
    ~CRecorderThread() {
        // Stop has to come before join: the thread is inside Run, and join waits until Run
        // returns. Without the join, destroying a running std::thread would end the process.
        m_session.Stop();
        m_thread.join();
    }
    CRqSession& Session() { return m_session; }

private:
    // Declared before the thread because members are built in this order: the thread calls Run on
    // the session as soon as it starts.
    CRqSession m_session;
    std::thread m_thread;
};

// Gets the client from the lParam of the first WM_SERIAL_OPEN and casts it across to the
// protocol's own class. It does not wait: the result is null when no open message has been
// collected yet, and also when the client belongs to another family.
template <class Face>
Face* FamilyOf(CTestOwner& owner) {
    const auto opened = owner.Messages(WM_SERIAL_OPEN);
    return opened.empty() ? nullptr : dynamic_cast<Face*>(reinterpret_cast<CSerialClient*>(opened[0].lParam));
}

// Polls every 5 ms. The state is tested before the clock, so a condition that already holds
// succeeds even when the time is up.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds within) {
    const auto end = std::chrono::steady_clock::now() + within;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

} // namespace

TEST(SerialRQ600, ReadsTheRecorderAndARecordOverAPseudoTerminal) {
    // Declared first and so destroyed last: the manager, the owner and the recorder with its
    // joined thread are gone before the pair is.
    PtyPair pty;
    RqConfig config;
    config.model = RqModel::RQ600;
    config.image = MakeRq600Image(DefaultRq600Records());
    // The recorder gets its own copy of the configuration; this one stays here as the expected
    // content.
    const RqImage image = config.image;
    CRecorderThread recorder(config, pty.master);
    CTestOwner owner;
    CSerialManager manager;
    CSerialCommParameter p = Line(pty.slave, COMM_PROTOCOL_RQ600, owner.Hwnd());
    ASSERT_EQ(manager.Init(&p), 1);
    ASSERT_EQ(owner.WaitFor(P600::WM_RQ600_GET_INDEX, 1, kLong), 1);
    auto* rq = FamilyOf<P600::CRQ600Client>(owner);
    ASSERT_NE(rq, nullptr);
    EXPECT_NE(manager.GetCurrentClient()->GetTimerId(), 0u) << "the idle timer always runs";
    int count = 0;
    const auto* index = rq->GetIndex(count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(index[0].Serial(), 3);
    EXPECT_EQ(index[2].Serial(), 7);
    ASSERT_NE(rq->GetFlag(), nullptr);
    EXPECT_EQ(std::vector<std::uint8_t>(rq->GetFlag()->bytes, rq->GetFlag()->bytes + 136), image.flag);

    // The record is asked for by its serial number, the 7 just seen in index[2], not by its
    // position among the three entries.
    rq->DownloadDetailed(7);
    ASSERT_EQ(owner.WaitFor(P600::WM_RQ600_GET_DETAILED, 4, kLong), 4);
    EXPECT_EQ(owner.Messages(P600::WM_RQ600_GET_DETAILED).back().wParam, 0x10200u);
    int length = 0;
    const unsigned char* data = rq->GetDetailed(length);
    ASSERT_NE(data, nullptr);
    // The expected part starts at 4196 + 32 = 4228 and ends at 12 * 512 = 6144, so 1916 bytes.
    // Comparing whole vectors checks the length too.
    EXPECT_EQ(std::vector<std::uint8_t>(data, data + length), image.Read(4196 + 32, 12 * 512 - (4196 + 32)));
    manager.Exit();
}

TEST(SerialRQ1000, RunsTheWholeExchangeWithThePasswordFromTheSetting) {
    // The process id keeps test processes running at the same time from sharing one file.
    const std::filesystem::path settings =
        std::filesystem::temp_directory_path() / ("rq1000-serial-" + std::to_string(getpid()) + ".ini");
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before the factory reads it.
    std::ofstream(settings) << "[rq1000]\npassword=SERIALPW42\n";
    PtyPair pty;
    RqConfig config;
    config.model = RqModel::RQ1000;
    config.password = "SERIALPW42";
    config.image = MakeRq1000Image({});
    const RqImage image = config.image;
    CRecorderThread recorder(config, pty.master);
    CTestOwner owner;
    CSerialManager manager;
    // Set before Init, so that the client has its password when the exchange starts. The lambda
    // holds the path by reference, so the path must outlive the manager's use of the factory. The
    // cast to a reference throws if the protocol number gave another kind of client.
    manager.SetClientFactory(
        [&settings](CSerialManager* m, CSerialCommParameter* parameter) -> CSerialClient* {
            CSerialClient* client = CSerialClient::GetSerialClient(m, parameter);
            dynamic_cast<P1000::CRQ1000Client&>(*client).SetPassword(
                P1000::CRQ1000Client::ReadPasswordSetting(settings));
            return client;
        });
    CSerialCommParameter p = Line(pty.slave, COMM_PROTOCOL_RQ1000, owner.Hwnd());
    ASSERT_EQ(manager.Init(&p), 1);
    ASSERT_EQ(owner.WaitFor(P1000::WM_RQ1000_GET_PATIENT_INFO, 1, kLong), 1);
    // The factory has read the password by now, so the file is no longer needed.
    std::filesystem::remove(settings);
    auto* rq = FamilyOf<P1000::CRQ1000Client>(owner);
    ASSERT_NE(rq, nullptr);
    EXPECT_EQ(std::wstring(rq->GetSN()), L"RQC-104277");
    EXPECT_EQ(std::wstring(rq->GetVersion()), L"V1.07");
    EXPECT_EQ(std::vector<std::uint8_t>(rq->GetPatientInfo()->bytes, rq->GetPatientInfo()->bytes + 448),
              image.Read(0x200, 448));

    rq->DownloadData();
    ASSERT_EQ(owner.WaitFor(P1000::WM_RQ1000_GET_DATA, 14, kLong), 14);
    EXPECT_EQ(owner.Messages(P1000::WM_RQ1000_GET_DATA).back().wParam, 0x10064u);
    int length = 0;
    const unsigned char* data = rq->GetData(length);
    ASSERT_EQ(length, 1300);
    EXPECT_EQ(std::vector<std::uint8_t>(data, data + length), image.Read(0x1000, 1300));

    QEL::RQ1000::Device::PatientInfo block;
    // The values wrap at 256 (i = 52 gives 260, stored as 4) and neighbouring bytes always differ,
    // so data shifted by one byte would not match.
    for (int i = 0; i < 644; ++i)
        block.bytes[i] = static_cast<unsigned char>(i * 5);
    rq->RegisterPatientInfo(&block);
    EXPECT_EQ(owner.WaitFor(P1000::WM_RQ1000_REGISTER_PATIENT_INFO, 1, kLong), 1);
    rq->SyncTime();
    // The clock is checked on the recorder's side, by polling its session instead of waiting for a
    // message. The count must be exactly two; a third setting would let the wait run out.
    ASSERT_TRUE(WaitUntil([&] { return recorder.Session().GetClockSettings().size() == 2; }, kLong));
    // Only the first 374 of the block's 644 bytes are compared, at offset 64 of the recorder's
    // current image, not of the copy taken at the start.
    EXPECT_EQ(recorder.Session().GetImage().Read(64, 374),
              std::vector<std::uint8_t>(block.bytes, block.bytes + 374));
    manager.Exit();
}

TEST(SerialRQ1000, WithoutAPasswordTheLinkIsClosedAtOnce) {
    PtyPair pty;
    CTestOwner owner;
    CSerialManager manager;
    manager.SetClientFactory([](CSerialManager* m, CSerialCommParameter* parameter) -> CSerialClient* {
        CSerialClient* client = CSerialClient::GetSerialClient(m, parameter);
        dynamic_cast<P1000::CRQ1000Client&>(*client).SetPassword("");
        return client;
    });
    CSerialCommParameter p = Line(pty.slave, COMM_PROTOCOL_RQ1000, owner.Hwnd());
    // Init still reports success here; the refusal shows only afterwards, as WM_SERIAL_CLOSE.
    ASSERT_EQ(manager.Init(&p), 1);
    ASSERT_EQ(owner.WaitFor(WM_SERIAL_CLOSE, 1, kLong), 1);
    // The manager still has the client after the close, so its state can be asked: not connected,
    // and no idle timer, unlike the open link of the RQ600 test.
    CSerialClient* client = manager.GetCurrentClient();
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->IsConnected(), 0);
    EXPECT_EQ(client->GetTimerId(), 0u);
    // No simulated recorder runs in this test, so even a single byte on the master side would have
    // come from the client.
    EXPECT_TRUE(pty.Read(1, 100ms).empty()) << "nothing was sent";
    manager.Exit();
}
