// The file-service client behind the TCP transport (protocol 5, client mode)
// on loopback, against the simulator's server on its own thread.

#include "comm/devproto/CommTypes.h"
#include "comm/devproto/service/tests/ServiceTestSupport.h"
#include "comm/tcplink/CServiceTcpClient.h"
#include "comm/tcplink/CTcpCommParameter.h"
#include "comm/tcplink/CTcpManager.h"
#include "comm/tcplink/TcpMessages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace QEL::Comm;
using namespace QEL::Comm::Service;
using namespace QEL::Comm::Service::Test;
using namespace QEL::Comm::Tcp;
using namespace QEL::Tools::FileServiceSim;
using namespace std::chrono_literals;

namespace {

constexpr std::uint64_t kCase = 4711;

// The client side's notices next to the server's own counts, so a test can check that both ends
// agree on what happened.
struct TcpRun {
    std::vector<Notice> notices;
    int connections = 0;
    int fileRequests = 0;
};

// One transfer over TCP to 127.0.0.1:port; the owner closes the link after the
// first result (or the link's time-out or close) and releases what the
// transport handed it.
std::vector<Notice> TransferOverTcp(CServiceTask* task, std::uint16_t port, int timeoutMs) {
    CNoticeOwner owner;
    CTcpCommParameter p;
    p.SetWnd(owner.Hwnd());
    p.SetProtocol(COMM_PROTOCOL_SERVICE);
    p.SetServer(0);
    p.SetTimeout(timeoutMs);
    p.SetAddress("127.0.0.1");
    p.SetPort(port);
    task->Retain(); // the transport's reference; the test keeps its own
    p.SetUserData(task);
    CTcpManager manager;
    EXPECT_EQ(manager.Init(&p), 1);
    // The waits are longer than the read time-outs the tests set, at most 20 seconds, so a stalled
    // link ends by itself before the test gives up.
    const bool ended = owner.WaitForResult(60s);
    EXPECT_TRUE(ended);
    // The loop below finds the client through this notice's lParam, so the notice has to be
    // recorded first.
    owner.WaitFor(WM_TCP_CONNECTED, 60s);
    for (const Notice& n : owner.Notices()) {
        if (n.message != WM_TCP_CONNECTED)
            continue;
        auto* client = reinterpret_cast<CTcpClient*>(n.lParam);
        // The owner window went to the service notifier only: frame failures
        // of the file service reach nobody.
        auto* service = dynamic_cast<Tcp::Service::CServiceTcpClient*>(client);
        EXPECT_NE(service, nullptr);
        if (service != nullptr) {
            EXPECT_EQ(service->GetSNotifier().GetHwnd(), owner.Hwnd());
            // The cast to the base class reaches the frame notifier, which is separate from the
            // service notifier checked above.
            EXPECT_EQ(static_cast<QEL::Comm::Vtlt::CVtltClient*>(service)->GetNotifier().GetHwnd(), nullptr);
            // The task given as user data must be the very one that the client carries.
            EXPECT_EQ(service->GetTask(), task);
        }
        // The end of a transfer does not close the link, so the owner does it here.
        client->Close();
    }
    // The close notice hands over the client to be released, so the test waits for it before
    // looking. An lParam of 0 means there is no client to release.
    owner.WaitFor(WM_TCP_CONN_CLOSE, 60s);
    for (const Notice& n : owner.Notices()) {
        if (n.message == WM_TCP_CONN_CLOSE && n.lParam != 0)
            reinterpret_cast<CTcpClient*>(n.lParam)->Release();
    }
    manager.Exit();
    task->Release(); // the owner's part once the transfer has ended
    return owner.Notices();
}

TcpRun RunOverTcp(const CServiceFixture& fixture, CServiceTask* task, FaultConfig faults,
                  int timeoutMs = 20000) {
    // The server is listening once it is constructed, so its port is known before the client
    // connects.
    CFileServiceServer server(fixture.Config(faults));
    EXPECT_TRUE(server.IsListening());
    // Runs on its own thread because TransferOverTcp blocks this one until the transfer is over.
    std::thread serving([&] { server.Serve(1); });
    std::vector<Notice> notices = TransferOverTcp(task, server.GetPort(), timeoutMs);
    // Stop comes before join, since the join waits for Serve to return.
    server.Stop();
    serving.join();
    // The counts are read after the join, when the serving thread can no longer change them.
    return {std::move(notices), server.GetConnectionCount(), server.GetFileRequestCount()};
}

TEST(ServiceTcp, UploadOverOneConnectionEndsWithTheResult) {
    CServiceFixture fixture;
    const Bytes data = Pattern(65177, 11);
    const std::string local = fixture.LocalPath("upload.dat");
    WriteFile(local, data);
    CServiceTask* task = CServiceFixture::MakeTask(CServiceTask::kUpload, kCase, local, 65177);
    const TcpRun run = RunOverTcp(fixture, task, {});
    // Expects the same value as dropping a task's sole reference does in the ServiceTask test, so
    // by now the transport must have given its own reference back.
    EXPECT_EQ(task->Release(), 1);
    EXPECT_EQ(run.connections, 1);
    int results = 0;
    for (const Notice& n : run.notices) {
        if (n.message == WM_SERVICE_UPLOAD_RESULT) {
            ++results;
            EXPECT_EQ(n.wParam, 1u);
            EXPECT_EQ(n.dealt, 65177u);
        }
        // The frame notifier has no window: no frame failure reaches the owner.
        EXPECT_NE(n.message, 6222u);
        EXPECT_NE(n.message, 6223u);
    }
    // Exactly one result, even though the upload took three chunks and the link stayed open after
    // the last answer.
    EXPECT_EQ(results, 1);
    EXPECT_EQ(ReadFile(fixture.ServerFile(kCase)), data);
}

TEST(ServiceTcp, DownloadOverTcpAndAServerFailingTheCheckGetsNoFileRequest) {
    CServiceFixture fixture;
    const Bytes data = Pattern(50000, 12);
    WriteFile(fixture.ServerFile(kCase), data);
    const std::string local = fixture.LocalPath("down.dat");
    {
        CServiceTask* task = CServiceFixture::MakeTask(CServiceTask::kDownload, kCase, local, 0);
        const TcpRun run = RunOverTcp(fixture, task, {});
        task->Release();
        ASSERT_FALSE(run.notices.empty());
        EXPECT_EQ(ReadFile(local), data);
        bool done = false;
        for (const Notice& n : run.notices)
            done = done || (n.message == WM_SERVICE_DOWNLOAD_RESULT && n.wParam == 1);
        EXPECT_TRUE(done);
    }
    {
        // The first part left the finished download here. Without the removal, the check that no
        // file exists would fail whatever the client did.
        std::filesystem::remove(local);
        CServiceTask* task = CServiceFixture::MakeTask(CServiceTask::kDownload, kCase, local, 0);
        const TcpRun run = RunOverTcp(fixture, task, {.failVerifyServer = true});
        task->Release();
        // The server's own count shows that the client stopped at the handshake and asked for no
        // file work.
        EXPECT_EQ(run.fileRequests, 0);
        EXPECT_FALSE(Exists(local));
    }
}

TEST(ServiceTcp, AStalledServerEndsInTheReadTimeOutWithoutAResult) {
    CServiceFixture fixture;
    const std::string local = fixture.LocalPath("upload.dat");
    WriteFile(local, Pattern(70000, 14));
    CServiceTask* task = CServiceFixture::MakeTask(CServiceTask::kUpload, kCase, local, 70000);
    // A time-out of 300 ms in place of the usual 20 seconds lets the stalled read end quickly. The
    // 70000 bytes need three chunks, so the upload is still unfinished when the server goes
    // silent.
    const TcpRun run = RunOverTcp(fixture, task, {.stallAfter = 1}, 300);
    task->Release();
    bool timedOut = false;
    for (const Notice& n : run.notices) {
        timedOut = timedOut || n.message == WM_TCP_TIMEOUT;
        // A time-out is reported by the transport alone; the file service must not claim a result
        // for the unfinished upload.
        EXPECT_NE(n.message, WM_SERVICE_UPLOAD_RESULT);
    }
    EXPECT_TRUE(timedOut);
}

TEST(ServiceTcp, AServerThatDropsTheLinkLeavesNoResult) {
    CServiceFixture fixture;
    const std::string local = fixture.LocalPath("upload.dat");
    WriteFile(local, Pattern(70000, 13));
    CServiceTask* task = CServiceFixture::MakeTask(CServiceTask::kUpload, kCase, local, 70000);
    const TcpRun run = RunOverTcp(fixture, task, {.dropAfter = 2});
    task->Release();
    for (const Notice& n : run.notices)
        EXPECT_NE(n.message, WM_SERVICE_UPLOAD_RESULT);
    // The server keeps the one chunk it took before the link went down, 32588 of 70000 bytes.
    EXPECT_EQ(ReadFile(fixture.ServerFile(kCase)).size(), 32588u);
}

// The simulator tool itself (FILE_SERVICE names it; skipped without) against
// the client: an upload and a download of the same file.
TEST(FileServiceTool, ServesAnUploadAndItsDownload) {
    const char* tool = std::getenv("FILE_SERVICE");
    if (tool == nullptr)
        GTEST_SKIP() << "FILE_SERVICE is not set";
    CServiceFixture fixture;
    const std::string key = std::string(SUITE_SOURCE_DIR) + "/comm/devproto/vtlt/tests/keys/test-private.pem";
    const std::string folder = fixture.ServerFolder();
    int out[2];
    // Carries the tool's standard output to the test, which reads the port from it first and the
    // request log at the end.
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // Two connections: one for the upload and one for the download.
    const char* argv[] = {tool, "--folder", folder.c_str(), "--key-file", key.c_str(), "--connections",
                          "2",  nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, tool, &actions, nullptr, const_cast<char* const*>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The test must give up its copy of the write end. While it stays open, the reading loop at
    // the end would not see the end of the output.
    close(out[1]);
    FILE* lines = fdopen(out[0], "r");
    char line[256] = {};
    unsigned port = 0;
    // Blocks until the tool has printed its first line, so no client connects before the tool is
    // listening.
    ASSERT_NE(fgets(line, sizeof(line), lines), nullptr);
    ASSERT_EQ(std::sscanf(line, "listening on 127.0.0.1:%u", &port), 1) << line;

    const Bytes data = Pattern(45000, 15);
    const std::string local = fixture.LocalPath("upload.dat");
    WriteFile(local, data);
    CServiceTask* up = CServiceFixture::MakeTask(CServiceTask::kUpload, kCase, local, 45000);
    const auto upNotices = TransferOverTcp(up, static_cast<std::uint16_t>(port), 20000);
    up->Release();
    // A new name makes the download start from nothing and keeps the final comparison from reading
    // the uploaded file itself.
    const std::string back = fixture.LocalPath("back.dat");
    CServiceTask* down = CServiceFixture::MakeTask(CServiceTask::kDownload, kCase, back, 0);
    const auto downNotices = TransferOverTcp(down, static_cast<std::uint16_t>(port), 20000);
    down->Release();

    int status = 0;
    // Ends the tool and collects its exit state. With the last writer gone, the loop below stops
    // once the buffered output is used up.
    kill(pid, SIGTERM);
    waitpid(pid, &status, 0);
    std::string printed;
    while (fgets(line, sizeof(line), lines) != nullptr)
        printed += line;
    fclose(lines);
    // A result counts as success when its wParam is 1.
    auto ended = [](const std::vector<Notice>& notices, QEL::Win32::UINT message) {
        for (const Notice& n : notices) {
            if (n.message == message && n.wParam == 1)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(ended(upNotices, WM_SERVICE_UPLOAD_RESULT));
    EXPECT_TRUE(ended(downNotices, WM_SERVICE_DOWNLOAD_RESULT));
    EXPECT_EQ(ReadFile(back), data);
    // The tool's log must show the upload chunks arriving with codec 2, the session key, and not
    // the handshake's codec 1.
    EXPECT_NE(printed.find("request 602 codec 2"), std::string::npos) << printed;
}

} // namespace
