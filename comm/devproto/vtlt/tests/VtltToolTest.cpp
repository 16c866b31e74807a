// The ventilator simulator tool (tools/sim/ventilator) against the client
// behind the TCP transport on 127.0.0.1. Run by the CTest
// ventilator-against-client, which names the tool in VENTILATOR; skipped
// without it.

#include "comm/devproto/CCommBuffer.h"
#include "comm/devproto/CommTypes.h"
#include "comm/devproto/vtlt/CQelRealtime.h"
#include "comm/devproto/vtlt/VtltMessages.h"
#include "comm/devproto/vtlt/tests/VtltTestSupport.h"
#include "comm/tcplink/CTcpManager.h"
#include "comm/tcplink/TcpMessages.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace QEL::Comm;
using namespace QEL::Comm::Tcp;
using namespace QEL::Comm::Vtlt;
using namespace QEL::Comm::Vtlt::Test;
using namespace std::chrono_literals;

namespace {

// The tool as a child process, its standard output in a file.
class CTool {
public:
    CTool(const std::vector<std::string>& args, const std::string& output) {
        m_pid = fork();
        if (m_pid == 0) {
            const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, 1);
            std::vector<char*> argv;
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    ~CTool() {
        if (m_pid > 0 && m_status < 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    // Asks it to stop (SIGTERM): it closes its link and ends well.
    void Stop() {
        if (m_pid > 0 && m_status < 0)
            kill(m_pid, SIGTERM);
    }
    // The exit status once it ended, else -1.
    int Poll() {
        int status = 0;
        if (m_status < 0 && m_pid > 0 && waitpid(m_pid, &status, WNOHANG) == m_pid)
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        return m_status;
    }

private:
    pid_t m_pid = -1;
    int m_status = -1;
};

class VentilatorTool : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tool = std::getenv("VENTILATOR");
        if (tool == nullptr || *tool == '\0')
            GTEST_SKIP() << "VENTILATOR names no simulator";
        m_tool = tool;
        m_owner.onRecord = [this](const QEL::Win32::MSG& m) {
            const std::uint32_t packet = reinterpret_cast<CQelRealtime*>(m.lParam)->GetPacketNumber();
            if (!m_packets.empty() && packet != m_packets.back() + 1)
                ++m_gaps;
            m_packets.push_back(packet);
        };
        CTcpCommParameter p;
        p.SetWnd(m_owner.Hwnd());
        p.SetProtocol(COMM_PROTOCOL_VTLT);
        // A time-out no stall of a loaded machine reaches: none may come.
        p.SetTimeout(600000);
        p.SetAddress("127.0.0.1");
        p.SetPort(0);
        // Listening when Init returns, on the port the system picked: the tool
        // connects once.
        ASSERT_EQ(m_manager.Init(&p), 1) << m_manager.GetInitError();
        m_port = m_manager.GetListenPort();
        ASSERT_NE(m_port, 0);
        m_output = ::testing::TempDir() + "ventilator-" + std::to_string(m_port) + ".txt";
    }

    void TearDown() override {
        if (!m_tool.empty())
            ReleaseClosedLinks(m_owner, m_owner.Count(WM_TCP_CONNECTED));
        m_manager.Exit();
    }

    // What the tool printed, for the message of a wait that ended without its state.
    std::string Printed() const { return "it printed:\n" + ReadText(m_output).substr(0, 3000); }

    std::vector<std::string> Args(std::vector<std::string> extra) const {
        std::vector<std::string> args{m_tool, "--tcp", "127.0.0.1:" + std::to_string(m_port), "--key-file",
                                      TestKeyPath("test-private.pem")};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }

    // Until the tool ended and each of its links was reported closed: every
    // frame it sent before has been handled then.
    int RunUntilDone(CTool& tool, std::chrono::seconds within) {
        const auto end = std::chrono::steady_clock::now() + within;
        while (!(tool.Poll() >= 0 && m_owner.Count(WM_TCP_CONN_CLOSE) >= m_owner.Count(WM_TCP_CONNECTED)) &&
               std::chrono::steady_clock::now() < end)
            m_owner.PumpFor(20ms);
        m_owner.PumpFor(100ms);
        return tool.Poll();
    }

    CTestSettings m_settings;
    COwner m_owner;
    CTcpManager m_manager;
    std::string m_tool;
    std::string m_output;
    std::uint16_t m_port = 0;
    std::vector<std::uint32_t> m_packets;
    int m_gaps = 0;
};

} // namespace

TEST_F(VentilatorTool, AnHourAtSixtyTimesSpeedArrivesWhole) {
    auto* pool = CCommBuffer<CQelRealtime>::GetInstance();
    const int before = pool->GetFreeCount();
    CTool tool(Args({"--speed", "60", "--duration", "3600"}), m_output);
    ASSERT_EQ(RunUntilDone(tool, 150s), 0)
        << "the tool ended well and each of its links was reported closed; " << Printed();
    EXPECT_EQ(m_packets.size(), 3600u);
    EXPECT_EQ(m_gaps, 0);
    if (!m_packets.empty()) {
        EXPECT_EQ(m_packets.front(), 1u);
        EXPECT_EQ(m_packets.back(), 3600u);
    }
    // Every record came back and was used again: the pool grew by what was
    // out at once and the threads' caches (batches of 32), not by the hour.
    // A loaded owner's loop lags, so more are out at once than on an idle
    // machine (up to some 180 seen): the bound is well below the hour's 3600.
    EXPECT_LE(pool->GetFreeCount() - before, 900);
    EXPECT_EQ(m_owner.Count(WM_VTLT_MSG_CHECK_FAIL), 0);
    EXPECT_EQ(m_owner.Count(WM_TCP_TIMEOUT), 0);
    const std::string printed = ReadText(m_output);
    EXPECT_NE(printed.find("received command 0x5568 codec 2"), std::string::npos) << printed.substr(0, 2000);
    EXPECT_NE(printed.find("received command 0x5544 codec 2"), std::string::npos);
    EXPECT_EQ(printed.find("codec 0"), std::string::npos) << "nothing plain from the PC";
}

TEST_F(VentilatorTool, DisconnectAndReconnectStartsAFreshHandshake) {
    // Played until the second connection has walked its handshake, then
    // stopped: a device that ended on its own clock could end before a loaded
    // machine walked it. The first connection may be cut before its own
    // handshake ends; what it had then does not matter here.
    CTool tool(Args({"--speed", "10", "--disconnect-at", "6000", "--reconnect-after", "200"}), m_output);
    const auto second = [this] {
        const std::string printed = ReadText(m_output);
        const std::size_t cut = printed.find("disconnecting on request");
        const std::size_t again =
            printed.find("connected", cut == std::string::npos ? printed.size() : cut + 1);
        return again == std::string::npos ? std::string() : printed.substr(again);
    };
    ASSERT_TRUE(m_owner.PumpUntil(
        [&] { return second().find("received command 0x5504") != std::string::npos && !m_packets.empty(); },
        150s))
        << "the device disconnected, connected again and was asked for its flag, and records arrived; "
        << m_packets.size() << " records; " << Printed();
    tool.Stop();
    ASSERT_EQ(RunUntilDone(tool, 150s), 0)
        << "the tool ended well and each of its links was reported closed; " << Printed();
    EXPECT_EQ(m_owner.Count(WM_TCP_CONNECTED), 2);
    EXPECT_GE(m_owner.Count(WM_TCP_CONN_CLOSE), 1);
    // A fresh handshake: the new challenge answered first, then the ready
    // sequence under the new key.
    const std::string again = second();
    EXPECT_EQ(again.find("received command 0x0001 codec 1"), again.find("received command")) << again;
    EXPECT_NE(again.find("received command 0x0003 codec 2"), std::string::npos) << again;
    EXPECT_GE(m_owner.Count(WM_VTLT_GET_FLAG), 1);
}
