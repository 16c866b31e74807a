// The RQ600 and RQ1000 recorders over TCP: the rq-recorder program connects
// to a listening manager of protocol 3 or 4 on 127.0.0.1, as a recorder on the
// network would. Runs when RQ_RECORDER names the program (the CTest entry
// rq-recorder-over-tcp sets it).

#include "comm/devproto/rq/CRQ1000Client.h"
#include "comm/devproto/rq/CRQ600Client.h"
#include "comm/devproto/rq/RQ1000Messages.h"
#include "comm/devproto/rq/RQ600Messages.h"
#include "comm/tcplink/CRQ1000TcpClient.h"
#include "comm/tcplink/CRQ600TcpClient.h"
#include "comm/tcplink/CTcpClient.h"
#include "comm/tcplink/CTcpManager.h"
#include "comm/tcplink/TcpMessages.h"
#include "comm/tcplink/tests/TcpTestSupport.h"
#include "comm/tcplink/tests/TestOwner.h"
#include "tools/src/rq-recorder/CRqMemoryImage.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

using namespace QEL::Comm;
using namespace QEL::Comm::Tcp;
using namespace QEL::Comm::Test;
using namespace QEL::Tools::RqSim;
using namespace std::chrono_literals;
namespace P600 = QEL::Comm::RQ600;
namespace P1000 = QEL::Comm::RQ1000;

namespace {

// The recorder program, connecting to the manager's port; its log (every
// frame it received) goes to a file. Ended when the test is done with it.
class CRecorderProgram {
public:
    CRecorderProgram(const std::string& model, std::uint16_t port, std::vector<std::string> extra = {}) {
        m_log = std::filesystem::temp_directory_path() /
                ("rq-tcp-" + model + "-" + std::to_string(getpid()) + ".log");
        std::vector<std::string> args{std::getenv("RQ_RECORDER"), "--model", model, "--tcp",
                                      "127.0.0.1:" + std::to_string(port)};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, m_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~CRecorderProgram() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        std::filesystem::remove(m_log);
    }
    bool Started() const { return m_pid > 0; }
    // The program's exit code once the link is gone (-1: still running after
    // the wait, a safety net only).
    int Finish(std::chrono::milliseconds within) {
        const auto end = std::chrono::steady_clock::now() + within;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(10ms);
        }
        return -1;
    }

private:
    pid_t m_pid = -1;
    std::filesystem::path m_log;
};

// The clients of the manager, an RQ1000 one given the access password.
TcpClientFactory WithPassword(const char* password) {
    return [password](CWorkerThread* worker, int socket, const sockaddr* peer,
                      QEL::Util::CReferenceCounted* userData) -> CTcpClient* {
        CTcpClient* client = CTcpClient::GetTcpClient(worker, socket, peer, userData);
        if (auto* rq = dynamic_cast<P1000::CRQ1000Client*>(client))
            rq->SetPassword(password);
        return client;
    };
}

template <class Face>
Face* FamilyOf(const CTestOwner& owner) {
    const auto connected = owner.Messages(WM_TCP_CONNECTED);
    return connected.empty() ? nullptr
                             : dynamic_cast<Face*>(reinterpret_cast<CTcpClient*>(connected[0].lParam));
}

class TcpRQ : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("RQ_RECORDER") == nullptr)
            GTEST_SKIP() << "RQ_RECORDER not set";
    }
    void TearDown() override { m_manager.Exit(); }
    // The manager listening with `p` (the port listens once Init returns 1)
    // on the port the system picked, then in m_port: the recorder program
    // connects only once.
    bool Listen(CTcpCommParameter& p) {
        if (m_manager.Init(&p) != 1)
            return false;
        m_port = m_manager.GetListenPort();
        return m_port != 0;
    }

    CTestOwner m_owner;
    CTcpManager m_manager;
    std::uint16_t m_port = 0;
};

} // namespace

TEST_F(TcpRQ, AnRQ600ReadsItsIndexAndARecordThroughTheBridge) {
    // No time-out while the exchange runs, however loaded the machine.
    CTcpCommParameter p = ServerOn(0, COMM_PROTOCOL_RQ600, m_owner.Hwnd(), 600000);
    ASSERT_TRUE(Listen(p));
    CRecorderProgram recorder("rq600", m_port);
    ASSERT_TRUE(recorder.Started());
    ASSERT_EQ(m_owner.WaitFor(P600::WM_RQ600_GET_INDEX, 1, 120s), 1);
    auto* rq = FamilyOf<P600::CRQ600Client>(m_owner);
    ASSERT_NE(rq, nullptr) << "protocol 3 makes the RQ600 bridge";
    EXPECT_NE(dynamic_cast<Tcp::RQ600::CRQ600TcpClient*>(rq), nullptr);
    const RqImage image = MakeRq600Image(DefaultRq600Records());
    ASSERT_NE(rq->GetFlag(), nullptr);
    EXPECT_EQ(std::vector<std::uint8_t>(rq->GetFlag()->bytes, rq->GetFlag()->bytes + 136), image.flag);
    int count = 0;
    const auto* index = rq->GetIndex(count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(index[0].Serial(), 3);
    EXPECT_EQ(index[2].Serial(), 7);

    rq->DownloadDetailed(7);
    ASSERT_EQ(m_owner.WaitFor(P600::WM_RQ600_GET_DETAILED, 4, 120s), 4);
    EXPECT_EQ(m_owner.Messages(P600::WM_RQ600_GET_DETAILED).back().wParam, 0x10200u);
    int length = 0;
    const unsigned char* data = rq->GetDetailed(length);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::vector<std::uint8_t>(data, data + length), image.Read(4196 + 32, 12 * 512 - (4196 + 32)));
    EXPECT_EQ(m_owner.Count(WM_TCP_TIMEOUT), 0);
    m_manager.Exit();
    EXPECT_EQ(recorder.Finish(120s), 0) << "the recorder sees the link close";
}

TEST_F(TcpRQ, AnRQ1000RunsTheWholeExchangeThroughTheBridge) {
    m_manager.SetClientFactory(WithPassword("TCPPASS042"));
    CTcpCommParameter p = ServerOn(0, COMM_PROTOCOL_RQ1000, m_owner.Hwnd(), 600000);
    ASSERT_TRUE(Listen(p));
    CRecorderProgram recorder("rq1000", m_port, {"--password", "TCPPASS042"});
    ASSERT_TRUE(recorder.Started());
    ASSERT_EQ(m_owner.WaitFor(P1000::WM_RQ1000_GET_PATIENT_INFO, 1, 120s), 1);
    auto* rq = FamilyOf<P1000::CRQ1000Client>(m_owner);
    ASSERT_NE(rq, nullptr) << "protocol 4 makes the RQ1000 bridge";
    EXPECT_NE(dynamic_cast<Tcp::RQ1000::CRQ1000TcpClient*>(rq), nullptr);
    const RqImage image = MakeRq1000Image({});
    EXPECT_EQ(std::wstring(rq->GetSN()), L"RQC-104277");
    EXPECT_EQ(std::wstring(rq->GetVersion()), L"V1.07");
    EXPECT_EQ(std::vector<std::uint8_t>(rq->GetPatientInfo()->bytes, rq->GetPatientInfo()->bytes + 448),
              image.Read(0x200, 448));

    rq->DownloadData();
    ASSERT_EQ(m_owner.WaitFor(P1000::WM_RQ1000_GET_DATA, 14, 120s), 14);
    int length = 0;
    const unsigned char* data = rq->GetData(length);
    EXPECT_EQ(m_owner.Messages(P1000::WM_RQ1000_GET_DATA).back().wParam, 0x10064u);
    ASSERT_EQ(length, 1300) << "whole blocks up to the one that holds only the end mark";
    EXPECT_EQ(std::vector<std::uint8_t>(data, data + length), image.Read(0x1000, 1300));
    m_manager.Exit();
    EXPECT_EQ(recorder.Finish(120s), 0);
}

// A recorder that never answers is reported by the read time-out the bridge
// arms at the connection, once: silent from the start, so the time-out races
// no answer however slow the machine is.
struct SilentCase {
    const char* name;
    std::uint16_t protocol;
    const char* model;
};

class TcpRQSilent : public TcpRQ, public ::testing::WithParamInterface<SilentCase> {};

TEST_P(TcpRQSilent, ASilentRecorderGivesOneTimeout) {
    m_manager.SetClientFactory(WithPassword("RQ1000PASS"));
    CTcpCommParameter p = ServerOn(0, GetParam().protocol, m_owner.Hwnd(), 600);
    ASSERT_TRUE(Listen(p));
    // Taken before the recorder starts: the time-out is armed at its connection.
    const auto started = std::chrono::steady_clock::now();
    CRecorderProgram recorder(GetParam().model, m_port, {"--stall-after", "0"});
    ASSERT_TRUE(recorder.Started());
    ASSERT_EQ(m_owner.WaitFor(WM_TCP_TIMEOUT, 1, 120s), 1);
    // Not early: a timer's rounding is the only room (a loaded machine only adds).
    EXPECT_GE(std::chrono::steady_clock::now() - started, 600ms - 20ms);
    m_owner.PumpFor(1500ms);
    EXPECT_EQ(m_owner.Count(WM_TCP_TIMEOUT), 1) << "libevent stops reading after the time-out";
    EXPECT_EQ(m_owner.Messages(WM_TCP_TIMEOUT)[0].lParam, m_owner.Messages(WM_TCP_CONNECTED)[0].lParam);
}

INSTANTIATE_TEST_SUITE_P(Families, TcpRQSilent,
                         ::testing::Values(SilentCase{"RQ600", COMM_PROTOCOL_RQ600, "rq600"},
                                           SilentCase{"RQ1000", COMM_PROTOCOL_RQ1000, "rq1000"}),
                         [](const ::testing::TestParamInfo<SilentCase>& info) { return info.param.name; });
