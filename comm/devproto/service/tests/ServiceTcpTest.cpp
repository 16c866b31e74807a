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
#include <thread>

using namespace QEL::Comm;
using namespace QEL::Comm::Service;
using namespace QEL::Comm::Service::Test;
using namespace QEL::Comm::Tcp;
using namespace QEL::Tools::FileServiceSim;
using namespace std::chrono_literals;

namespace {

constexpr std::uint64_t kCase = 4711;

struct TcpRun {
    std::vector<Notice> notices;
    int connections = 0;
    int fileRequests = 0;
};

// One transfer over TCP; the owner closes the link after the first result
// (or the link's close) and releases what the transport handed it.
TcpRun RunOverTcp(const CServiceFixture& fixture, CServiceTask* task, FaultConfig faults) {
    CFileServiceServer server(fixture.Config(faults));
    EXPECT_TRUE(server.IsListening());
    std::thread serving([&] { server.Serve(1); });
    CNoticeOwner owner;
    CTcpCommParameter p;
    p.SetWnd(owner.Hwnd());
    p.SetProtocol(COMM_PROTOCOL_SERVICE);
    p.SetServer(0);
    p.SetTimeout(20000);
    p.SetAddress("127.0.0.1");
    p.SetPort(server.GetPort());
    task->Retain(); // the transport's reference; the test keeps its own
    p.SetUserData(task);
    CTcpManager manager;
    EXPECT_EQ(manager.Init(&p), 1);
    const bool ended = owner.WaitForResult(10s);
    EXPECT_TRUE(ended);
    owner.WaitFor(WM_TCP_CONNECTED, 5s);
    for (const Notice& n : owner.Notices()) {
        if (n.message == WM_TCP_CONNECTED)
            reinterpret_cast<CTcpClient*>(n.lParam)->Close();
    }
    owner.WaitFor(WM_TCP_CONN_CLOSE, 5s);
    for (const Notice& n : owner.Notices()) {
        if (n.message == WM_TCP_CONN_CLOSE && n.lParam != 0)
            reinterpret_cast<CTcpClient*>(n.lParam)->Release();
    }
    manager.Exit();
    server.Stop();
    serving.join();
    task->Release(); // the owner's part once the transfer has ended
    return {owner.Notices(), server.GetConnectionCount(), server.GetFileRequestCount()};
}

TEST(ServiceTcp, UploadOverOneConnectionEndsWithTheResult) {
    CServiceFixture fixture;
    const Bytes data = Pattern(65177, 11);
    const std::string local = fixture.LocalPath("upload.dat");
    WriteFile(local, data);
    CServiceTask* task = CServiceFixture::MakeTask(CServiceTask::kUpload, kCase, local, 65177);
    const TcpRun run = RunOverTcp(fixture, task, {});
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
        std::filesystem::remove(local);
        CServiceTask* task = CServiceFixture::MakeTask(CServiceTask::kDownload, kCase, local, 0);
        const TcpRun run = RunOverTcp(fixture, task, {.failVerifyServer = true});
        task->Release();
        EXPECT_EQ(run.fileRequests, 0);
        EXPECT_FALSE(Exists(local));
    }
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
    EXPECT_EQ(ReadFile(fixture.ServerFile(kCase)).size(), 32588u);
}

} // namespace
