// The archive transfers of a cloud handle against the file-server simulator
// on loopback: the owner window runs on a thread of its own (as the cloud
// client's window does) and releases each task once it has handled the
// transfer's outcome; the CloudLink calls come from the test thread.

#include "cloudlink/CloudLink.h"
#include "cloudlink/internal/CCloudHandle.h"
#include "comm/devproto/service/tests/ServiceTestSupport.h"
#include "comm/tcplink/CTcpClient.h"
#include "comm/tcplink/TcpMessages.h"
#include "comm/tcplink/tests/TcpTestSupport.h"
#include "cloudlink/tests/CThreadOwner.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace {

using namespace QEL::Comm::Service;
using namespace QEL::Comm::Service::Test;
using namespace QEL::Tools::FileServiceSim;
using namespace QEL::Win32;
using namespace std::chrono_literals;
using namespace QEL::Cloud::Test;
using QEL::Comm::Tcp::WM_TCP_CONN_CLOSE;
using QEL::Comm::Tcp::WM_TCP_CONN_FAIL;
using QEL::Comm::Tcp::WM_TCP_CONNECTED;

// Every wait of these tests ends by this limit; nothing here should come near it.
constexpr auto kLimit = 30s;
// Exactly 36 characters, the length to which the transfers cut a longer id.
const std::wstring kGuid = L"0f8fad5b-d9cb-469f-a165-70867728950e";

// The simulator serving on its own thread until stopped.
class CServedSim {
public:
    // The thread starts in the constructor body, when m_server is fully built. The thread captures
    // this, so the object must stay where it is while serving.
    explicit CServedSim(SimConfig config) : m_server(std::move(config)) {
        m_thread = std::thread([this] { m_server.Serve(); });
    }
    ~CServedSim() { Stop(); }
    void Stop() {
        // After a join the thread is no longer joinable, so the destructor can call Stop again
        // after a test has done so. The server is told to stop before the join, because Serve has
        // to return for the join to end.
        if (m_thread.joinable()) {
            m_server.Stop();
            m_thread.join();
        }
    }
    std::uint16_t Port() const { return m_server.GetPort(); }
    CFileServiceServer& Server() { return m_server; }

private:
    CFileServiceServer m_server;
    std::thread m_thread;
};

// A logged-in handle (the doctor id is what the transfers need of a login).
void* MakeHandle(std::uint16_t port) {
    void* handle = CreateCloudHandle();
    // Writes the id straight into the handle, so these tests need no cloud server to log in to.
    static_cast<QEL::Cloud::CCloudHandle*>(handle)->user.doctorId = 77;
    if (port != 0)
        SetCloudFileServer(handle, L"127.0.0.1", port);
    // The caller owns the handle and has to release it. Port 0 leaves the file server unset, for
    // tests that set it later.
    return handle;
}

std::wstring Wide(const std::string& text) {
    // Widens character by character, which is right for ASCII paths and ids only.
    return std::wstring(text.begin(), text.end());
}

// Releases the handle on another thread so that a hang fails the test instead
// of blocking it.
bool ReleaseWithin(void* handle) {
    auto released = std::async(std::launch::async, [handle] { ReleaseCloudHandle(handle); });
    return released.wait_for(kLimit) == std::future_status::ready;
}

// Keeps the order of arrival, so front() is the first request of that command. The tests call it
// after Stop has joined the serving thread, when the list no longer changes.
std::vector<SeenRequest> Commands(const std::vector<SeenRequest>& all, std::uint16_t command) {
    std::vector<SeenRequest> out;
    for (const SeenRequest& r : all) {
        if (r.command == command)
            out.push_back(r);
    }
    return out;
}

TEST(CloudTransfer, StartResults) {
    CServiceFixture fixture;
    // No file is written at this path and no simulator runs, so the codes below come from the
    // checks made when a transfer is started.
    const std::wstring local = Wide(fixture.LocalPath("a.7z"));
    EXPECT_EQ(UploadFile(nullptr, 1, L"SN", kGuid.c_str(), 10, local.c_str(), nullptr), -3);
    EXPECT_EQ(DownloadFile(nullptr, 1, L"SN", kGuid.c_str(), 10, local.c_str(), nullptr), -3);

    // A handle that has not logged in gives 9999, unlike the -3 for a null handle and for one that
    // has logged out, as checked at the end.
    void* fresh = CreateCloudHandle();
    SetCloudFileServer(fresh, L"127.0.0.1", 9);
    EXPECT_EQ(UploadFile(fresh, 1, L"SN", kGuid.c_str(), 10, local.c_str(), nullptr), 9999);
    EXPECT_EQ(CancelDownloadFile(fresh, 1), 9999);
    ReleaseCloudHandle(fresh);

    void* handle = MakeHandle(0);
    // No file server configured: nothing to resolve.
    EXPECT_EQ(UploadFile(handle, 1, L"SN", kGuid.c_str(), 10, local.c_str(), nullptr), -5);
    SetCloudFileServer(handle, L"127.0.0.1", 9);
    // A path the file service would cut is refused; a download needs room for ".part".
    const std::wstring longest = L"/" + std::wstring(258, L'p');
    // 254 characters plus the five of ".part" make 259, the same length as the longest upload
    // path. One more character brings either case to 260, and the start returns -6.
    const std::wstring downloadLongest = L"/" + std::wstring(253, L'p');
    EXPECT_EQ(UploadFile(handle, 1, L"SN", kGuid.c_str(), 10, (longest + L"p").c_str(), nullptr), -6);
    EXPECT_EQ(DownloadFile(handle, 1, L"SN", kGuid.c_str(), 10, (downloadLongest + L"p").c_str(), nullptr),
              -6);
    EXPECT_EQ(UploadFile(handle, 1, L"SN", kGuid.c_str(), 10, L"", nullptr), -6);
    EXPECT_EQ(DownloadFile(handle, 1, L"SN", kGuid.c_str(), 10, nullptr, nullptr), -6);
    // Cancelling a case without a transfer.
    EXPECT_EQ(CancelDownloadFile(handle, 12345), 200);
    // Logging out has to undo the login that MakeHandle wrote: the same upload that got as far as
    // the path checks above now gives -3.
    EXPECT_EQ(Logout(handle), 200);
    EXPECT_EQ(UploadFile(handle, 1, L"SN", kGuid.c_str(), 10, local.c_str(), nullptr), -3);
    EXPECT_EQ(CancelDownloadFile(handle, 1), -3);
    EXPECT_TRUE(ReleaseWithin(handle));
}

TEST(CloudTransfer, UploadReportsProgressAndOneResultOverOneConnection) {
    CServiceFixture fixture;
    const std::uint64_t caseId = (std::uint64_t{1} << 32) + 5;
    // 65177 is 2 * 32588 + 1, so the upload takes two full chunks and a last one of a single byte.
    const Bytes data = Pattern(65177, 21);
    const std::string local = fixture.LocalPath("up.7z");
    WriteFile(local, data);
    CServedSim sim(fixture.Config());
    CThreadOwner owner;
    void* handle = MakeHandle(sim.Port());
    const std::wstring guid = kGuid + L"-tail"; // cut to its first 36 characters
    // The second start for the running case changes nothing.
    EXPECT_EQ(UploadFile(handle, caseId, L"PSG0001", guid.c_str(), 65177, Wide(local).c_str(), owner.Hwnd()),
              200);
    EXPECT_EQ(UploadFile(handle, caseId, L"PSG0001", guid.c_str(), 65177, Wide(local).c_str(), owner.Hwnd()),
              200);
    ASSERT_TRUE(owner.WaitFor(WM_SERVICE_UPLOAD_RESULT));

    std::vector<std::uint32_t> progress;
    for (const CTransferNotice& n : owner.Notices()) {
        // Connection messages are in the same list and carry other data, so they are skipped. The
        // range test relies on the numeric order of the service messages, from the file error up
        // to the download result.
        if (n.message < WM_SERVICE_FILE_ERROR || n.message > WM_SERVICE_DOWNLOAD_RESULT)
            continue;
        // The case id is above 32 bits, so this fails if the notice drops the upper half.
        EXPECT_EQ(n.caseId, caseId);
        EXPECT_EQ(n.guid, "0f8fad5b-d9cb-469f-a165-70867728950e");
        if (n.message == WM_SERVICE_UPLOAD_PROGRESS)
            progress.push_back(n.dealt);
        if (n.message == WM_SERVICE_UPLOAD_RESULT) {
            EXPECT_EQ(n.wParam, 1u);
            EXPECT_EQ(n.dealt, 65177u);
        }
    }
    // Progress is reported after the first and second chunk, at 32588 and 65176. The third chunk
    // completes the file and is reported by the result, not by a further progress notice.
    EXPECT_EQ(progress, (std::vector<std::uint32_t>{32588, 65176}));
    EXPECT_EQ(owner.Count(WM_SERVICE_UPLOAD_RESULT), 1);
    // Both starts returned 200, so the connection count is what shows that the second one opened
    // nothing.
    EXPECT_EQ(sim.Server().GetConnectionCount(), 1);
    EXPECT_EQ(ReadFile(fixture.ServerFile(caseId)), data);

    // Released by the owner, the case can start again: the server already
    // holds the file, so the new connection ends at once with the result.
    EXPECT_EQ(UploadFile(handle, caseId, L"PSG0001", guid.c_str(), 65177, Wide(local).c_str(), owner.Hwnd()),
              200);
    // The first result is still in the owner's list, so the wait is for a total of two.
    ASSERT_TRUE(owner.WaitFor(WM_SERVICE_UPLOAD_RESULT, 2));
    EXPECT_TRUE(ReleaseWithin(handle));
    sim.Stop();
    EXPECT_EQ(sim.Server().GetConnectionCount(), 2);
    // Three chunks from the first upload and none from the restart: 32588 + 32588 + 1 = 65177.
    EXPECT_EQ(Commands(sim.Server().GetRequests(), 602).size(), 3u);
}

TEST(CloudTransfer, DroppedDownloadLeavesOnlyThePartialAndResumesFromIt) {
    CServiceFixture fixture;
    const std::uint64_t caseId = 4711;
    const Bytes data = Pattern(80000, 22);
    WriteFile(fixture.ServerFile(caseId), data);
    const std::string target = fixture.LocalPath("down.7z");
    const std::string partial = target + ".part";
    CThreadOwner owner;
    // The file server is set separately for each half of the test, as the two simulators have
    // different ports.
    void* handle = MakeHandle(0);
    {
        // The inner block ends this simulator before the second one starts, while the handle and
        // the owner live on with the partial file.
        CServedSim dropping(fixture.Config({.dropAfter = 2}));
        SetCloudFileServer(handle, L"127.0.0.1", dropping.Port());
        EXPECT_EQ(
            DownloadFile(handle, caseId, L"PSG0001", kGuid.c_str(), 0, Wide(target).c_str(), owner.Hwnd()),
            200);
        ASSERT_TRUE(owner.WaitFor(WM_TCP_CONN_CLOSE));
        EXPECT_EQ(owner.Count(WM_SERVICE_DOWNLOAD_RESULT), 0);
        // One chunk arrived before the drop, hence one progress notice and a partial file of 32588
        // bytes. The target name stays free until the download is complete.
        EXPECT_EQ(owner.Count(WM_SERVICE_DOWNLOAD_PROGRESS), 1);
        EXPECT_FALSE(Exists(target));
        EXPECT_EQ(ReadFile(partial).size(), 32588u);
        // The owner gives the failed transfer up by cancelling it.
        EXPECT_EQ(CancelDownloadFile(handle, caseId), 200);
    }
    CServedSim sim(fixture.Config());
    SetCloudFileServer(handle, L"127.0.0.1", sim.Port());
    EXPECT_EQ(DownloadFile(handle, caseId, L"PSG0001", kGuid.c_str(), 0, Wide(target).c_str(), owner.Hwnd()),
              200);
    ASSERT_TRUE(owner.WaitFor(WM_SERVICE_DOWNLOAD_RESULT));
    // The result has to be the last notice, with wParam 1 for a completed download.
    EXPECT_EQ(owner.Notices().back().wParam, 1u);
    EXPECT_EQ(ReadFile(target), data);
    // Once the target is complete the partial must be gone, or a later download of the same target
    // would find it.
    EXPECT_FALSE(Exists(partial));
    EXPECT_TRUE(ReleaseWithin(handle));
    sim.Stop();
    const auto asked = Commands(sim.Server().GetRequests(), 604);
    ASSERT_FALSE(asked.empty());
    // The first request of the new connection starts at 32588, the size of the partial file, and
    // not at 0. This also shows that the cancel kept the partial. The remaining 80000 - 32588 =
    // 47412 bytes are joined to it, and the comparison with data above proves the seam.
    EXPECT_EQ(asked.front().offset, 32588u);
}

TEST(CloudTransfer, DroppedUploadReportsNoSuccessAndResumesWhereTheServerStands) {
    CServiceFixture fixture;
    const std::uint64_t caseId = 4712;
    const Bytes data = Pattern(70000, 23);
    const std::string local = fixture.LocalPath("up.7z");
    WriteFile(local, data);
    CThreadOwner owner;
    void* handle = MakeHandle(0);
    // The cancel's request to the cloud fails (nothing listens there); the
    // transfer is stopped before it.
    const QEL::Comm::Test::CRefusingPort refusing;
    ASSERT_NE(refusing.Port(), 0);
    // Unlike the cancel of a download, the cancel of an upload also calls the cloud, so the handle
    // needs a base address. A port that refuses connections makes that call end quickly.
    SetCloudBaseAddress(handle, (L"https://127.0.0.1:" + std::to_wstring(refusing.Port())).c_str());
    {
        CServedSim dropping(fixture.Config({.dropAfter = 2}));
        SetCloudFileServer(handle, L"127.0.0.1", dropping.Port());
        EXPECT_EQ(
            UploadFile(handle, caseId, L"PSG0001", kGuid.c_str(), 70000, Wide(local).c_str(), owner.Hwnd()),
            200);
        ASSERT_TRUE(owner.WaitFor(WM_TCP_CONN_CLOSE));
        EXPECT_EQ(owner.Count(WM_SERVICE_UPLOAD_RESULT), 0);
        // The server holds the one chunk it took before the drop, and this length decides where
        // the next upload goes on.
        EXPECT_EQ(ReadFile(fixture.ServerFile(caseId)).size(), 32588u);
        // -2 reports the failed cloud request. The local transfer must have ended all the same, or
        // the start below would be taken for a repeat of a running case.
        EXPECT_EQ(CancelUploadFile(handle, caseId), -2);
    }
    CServedSim sim(fixture.Config());
    SetCloudFileServer(handle, L"127.0.0.1", sim.Port());
    EXPECT_EQ(UploadFile(handle, caseId, L"PSG0001", kGuid.c_str(), 70000, Wide(local).c_str(), owner.Hwnd()),
              200);
    ASSERT_TRUE(owner.WaitFor(WM_SERVICE_UPLOAD_RESULT));
    EXPECT_TRUE(ReleaseWithin(handle));
    sim.Stop();
    EXPECT_EQ(ReadFile(fixture.ServerFile(caseId)), data);
    const auto chunks = Commands(sim.Server().GetRequests(), 602);
    // 70000 - 32588 leaves 37412 bytes, which is one full chunk of 32588 and one of 4824. An
    // upload starting over from 0 would need three.
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].offset, 32588u);
}

TEST(CloudTransfer, DownloadWithAnotherDigestLeavesNoFile) {
    CServiceFixture fixture;
    const std::uint64_t caseId = 4713;
    // At 40000 bytes the file takes more than one chunk, and its content is sound; the digest the
    // simulator gives for it is what does not match.
    WriteFile(fixture.ServerFile(caseId), Pattern(40000, 24));
    const std::string target = fixture.LocalPath("down.7z");
    CServedSim sim(fixture.Config({.wrongDigest = true}));
    CThreadOwner owner;
    void* handle = MakeHandle(sim.Port());
    EXPECT_EQ(DownloadFile(handle, caseId, L"PSG0001", kGuid.c_str(), 0, Wide(target).c_str(), owner.Hwnd()),
              200);
    ASSERT_TRUE(owner.WaitFor(WM_SERVICE_FILE_ERROR));
    EXPECT_TRUE(ReleaseWithin(handle));
    // Counting after the release means the handle can no longer add a late result to the list.
    EXPECT_EQ(owner.Count(WM_SERVICE_DOWNLOAD_RESULT), 0);
    EXPECT_FALSE(Exists(target));
    // A dropped connection keeps the partial for resuming, but a wrong digest must remove it: a
    // later download would otherwise build on bytes that have failed the check.
    EXPECT_FALSE(Exists(target + ".part"));
}

TEST(CloudTransfer, ConnectFailurePostsTheCaseAndFreesIt) {
    CServiceFixture fixture;
    // 8589934593 has 2 in its upper 32 bits and 1 in its lower. Halves that are lost or swapped on
    // the way to the notice give a different id.
    const std::uint64_t caseId = 2 * (std::uint64_t{1} << 32) + 1;
    const std::string local = fixture.LocalPath("up.7z");
    WriteFile(local, Pattern(1000, 25));
    CThreadOwner owner;
    // The object is kept for the whole test so that the port stays refused while the connection is
    // tried.
    const QEL::Comm::Test::CRefusingPort refusing;
    ASSERT_NE(refusing.Port(), 0);
    void* handle = MakeHandle(refusing.Port());
    EXPECT_EQ(UploadFile(handle, caseId, L"PSG0001", kGuid.c_str(), 1000, Wide(local).c_str(), owner.Hwnd()),
              200);
    ASSERT_TRUE(owner.WaitFor(WM_TCP_CONN_FAIL));
    // Copied out of the list because Notices() may return a temporary, and more notices follow
    // later in the test.
    const CTransferNotice failed = owner.Notices().back();
    EXPECT_EQ(failed.wParam, 1u);
    EXPECT_EQ(failed.caseId, caseId);
    // The transport released the task: the case starts again.
    CServedSim sim(fixture.Config());
    SetCloudFileServer(handle, L"127.0.0.1", sim.Port());
    // No cancel is needed before this start, in contrast to the dropped transfers above. If the
    // failed task were still registered, this call would change nothing and the wait for the
    // result would run out.
    EXPECT_EQ(UploadFile(handle, caseId, L"PSG0001", kGuid.c_str(), 1000, Wide(local).c_str(), owner.Hwnd()),
              200);
    ASSERT_TRUE(owner.WaitFor(WM_SERVICE_UPLOAD_RESULT));
    EXPECT_TRUE(ReleaseWithin(handle));
    // The count covers both starts, so one failure means that the second connection succeeded.
    EXPECT_EQ(owner.Count(WM_TCP_CONN_FAIL), 1);
}

TEST(CloudTransfer, CancelAndReleaseStopRunningTransfers) {
    CServiceFixture fixture;
    for (std::uint64_t caseId : {31, 32, 33})
        WriteFile(fixture.ServerFile(caseId), Pattern(50000, 26));
    const std::string local = fixture.LocalPath("up.7z");
    WriteFile(local, Pattern(50000, 27));
    // The server goes silent at the first file request: each transfer waits.
    CServedSim sim(fixture.Config({.stallAfter = 0}));
    CThreadOwner owner;
    void* handle = MakeHandle(sim.Port());
    EXPECT_EQ(DownloadFile(handle, 31, L"PSG0001", kGuid.c_str(), 0, Wide(fixture.LocalPath("31.7z")).c_str(),
                           owner.Hwnd()),
              200);
    // Waiting for the connection makes the cancel meet a transfer that is under way, not one still
    // connecting.
    ASSERT_TRUE(owner.WaitFor(WM_TCP_CONNECTED));
    // The cancel runs on another thread so that the test can put a time limit on it: the silent
    // server will not send anything that would end the transfer.
    auto cancelled = std::async(std::launch::async, [handle] { return CancelDownloadFile(handle, 31); });
    ASSERT_EQ(cancelled.wait_for(kLimit), std::future_status::ready);
    EXPECT_EQ(cancelled.get(), 200);

    EXPECT_EQ(UploadFile(handle, 32, L"PSG0001", kGuid.c_str(), 50000, Wide(local).c_str(), owner.Hwnd()),
              200);
    EXPECT_EQ(DownloadFile(handle, 33, L"PSG0001", kGuid.c_str(), 0, Wide(fixture.LocalPath("33.7z")).c_str(),
                           owner.Hwnd()),
              200);
    // Three in total: the cancelled case 31 and the new cases 32 and 33. From here an upload and a
    // download are both waiting for the server, and the release has to stop the two together.
    ASSERT_TRUE(owner.WaitFor(WM_TCP_CONNECTED, 3));
    EXPECT_TRUE(ReleaseWithin(handle));
    sim.Stop();
    // Stopping a transfer is not an outcome: neither the cancel nor the release may tell the owner
    // of a result or an error. The handle is gone by now, so the list holds what it had to send.
    for (const CTransferNotice& n : owner.Notices())
        EXPECT_FALSE(IsOutcome(n.message)) << n.message;
    // The stopped downloads must not leave a file under the final name, where it would pass for a
    // complete archive.
    EXPECT_FALSE(Exists(fixture.LocalPath("31.7z")));
    EXPECT_FALSE(Exists(fixture.LocalPath("33.7z")));
}

} // namespace
