// The file-service client against the file-server simulator in process: the
// server check and key, uploads and downloads with resume, and every refusal
// and malformed answer the simulator can give.

#include "comm/devproto/service/tests/ServiceTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace QEL::Comm::Service;
using namespace QEL::Comm::Service::Test;
using namespace QEL::Tools::FileServiceSim;

namespace {

// Needs more than 32 bits: an id cut to 32 bits on the way would arrive as 5.
constexpr std::uint64_t kCase = (1ull << 32) + 5;

// What both ends saw of one transfer, held by value so that a test can examine it after the owner
// window and the simulator are gone.
struct Outcome {
    std::vector<Notice> notices;
    std::vector<SeenRequest> requests;
};

// Each test gets its own fixture, but the cases looped over inside one test share its folder.
// Those loops therefore have to reset the files that an earlier case may have left.
class ServiceClient : public ::testing::Test {
protected:
    // Runs one transfer of `task` against a simulator with `faults`.
    Outcome Transfer(CServiceTask* task, FaultConfig faults = {}) {
        CNoticeOwner owner;
        CFileServiceSimulator sim(fixture.Config(faults));
        {
            // The link lives in an inner scope so that it is destroyed before the notices and
            // requests are collected. The owner and the simulator, declared outside, outlive it.
            CServiceTestLink link;
            link.GetSNotifier().SetHwnd(owner.Hwnd());
            link.SetTask(task);
            RunTransfer(link, sim);
        }
        return {owner.Notices(), sim.GetRequests()};
    }

    // Keeps the order in which the simulator recorded the requests, so index i is the i-th request
    // of that command.
    static std::vector<SeenRequest> Of(const Outcome& o, std::uint16_t command) {
        std::vector<SeenRequest> out;
        for (const SeenRequest& r : o.requests) {
            if (r.command == command)
                out.push_back(r);
        }
        return out;
    }

    // Counts file descriptions (600), upload chunks (602) and download requests (604). The
    // handshake commands 0 and 2 are left out, so zero means the client stopped before asking for
    // any file work.
    static int FileRequests(const Outcome& o) {
        return static_cast<int>(Of(o, 600).size() + Of(o, 602).size() + Of(o, 604).size());
    }

    CServiceFixture fixture;
};

// The length is two full chunks plus one byte, 2 * 32588 + 1 = 65177, so the test covers both a
// full chunk and the smallest possible last one.
TEST_F(ServiceClient, UploadGoesInChunksAfterTheServerCheckAndAllUnderTheSessionKey) {
    const Bytes data = Pattern(65177, 1);
    const std::string local = fixture.LocalPath("upload.dat");
    WriteFile(local, data);
    CServiceTask* task = CServiceFixture::MakeTask(CServiceTask::kUpload, kCase, local, 65177);
    const Outcome o = Transfer(task);
    task->Release();

    // Stops the test here if the handshake is incomplete, since the next lines index the first two
    // requests.
    ASSERT_GE(o.requests.size(), 2u);
    EXPECT_EQ(o.requests[0].command, 0);
    EXPECT_EQ(o.requests[0].codec, 1); // the numbers go encrypted to the server's key
    EXPECT_EQ(o.requests[1].command, 2);
    EXPECT_EQ(o.requests[1].codec, 1);
    for (std::size_t i = 2; i < o.requests.size(); ++i)
        EXPECT_EQ(o.requests[i].codec, 2) << "request " << i;
    const auto chunks = Of(o, 602);
    ASSERT_EQ(chunks.size(), 3u);
    const std::uint32_t sizes[] = {32588, 32588, 1};
    const std::uint32_t offsets[] = {0, 32588, 65176};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(chunks[i].dataLength, sizes[i]);
        EXPECT_EQ(chunks[i].offset, offsets[i]);
        // param2 marks the last chunk: it is 1 for the one that starts at 65176 and brings the
        // total to 65177.
        EXPECT_EQ(chunks[i].param2, i == 2 ? 1 : 0);
    }
    EXPECT_EQ(ReadFile(fixture.ServerFile(kCase)), data);
    ASSERT_FALSE(o.notices.empty());
    EXPECT_EQ(o.notices.back().message, WM_SERVICE_UPLOAD_RESULT);
    EXPECT_EQ(o.notices.back().wParam, 1u);
    EXPECT_EQ(o.notices.back().dealt, 65177u);
    // Three chunks give two progress notices, because the answer to the last one brings the result
    // instead.
    int progress = 0;
    for (const Notice& n : o.notices)
        progress += n.message == WM_SERVICE_UPLOAD_PROGRESS ? 1 : 0;
    EXPECT_EQ(progress, 2);
}

TEST_F(ServiceClient, UploadResumesWhereTheServerStandsOrEndsWhenItHoldsTheFile) {
    const Bytes data = Pattern(40000, 2);
    const std::string local = fixture.LocalPath("upload.dat");
    WriteFile(local, data);
    // `held` is how much the server has before the upload. From 10000 the remaining 30000 bytes
    // fit into one chunk of at most 32588; at 40000 nothing remains, so no chunk is expected.
    struct Case {
        std::size_t held;
        std::vector<std::uint32_t> offsets;
    } cases[] = {{10000, {10000}}, {40000, {}}};
    for (const Case& c : cases) {
        // Written anew for each case, as the first one leaves the server with the complete file.
        WriteFile(fixture.ServerFile(kCase), Bytes(data.begin(), data.begin() + static_cast<long>(c.held)));
        CServiceTask* task = CServiceFixture::MakeTask(CServiceTask::kUpload, kCase, local, 40000);
        const Outcome o = Transfer(task);
        task->Release();
        // The description is sent even when the server has the whole file, since its answer is
        // what tells the client so.
        EXPECT_EQ(Of(o, 600).size(), 1u);
        const auto chunks = Of(o, 602);
        ASSERT_EQ(chunks.size(), c.offsets.size()) << c.held;
        for (std::size_t i = 0; i < chunks.size(); ++i)
            EXPECT_EQ(chunks[i].offset, c.offsets[i]);
        ASSERT_FALSE(o.notices.empty());
        EXPECT_EQ(o.notices.back().message, WM_SERVICE_UPLOAD_RESULT);
        EXPECT_EQ(o.notices.back().wParam, 1u);
        EXPECT_EQ(ReadFile(fixture.ServerFile(kCase)), data);
    }
}

TEST_F(ServiceClient, RefusalsAndMalformedAnswersEndInOneNotice) {
    const std::string local = fixture.LocalPath("upload.dat");
    WriteFile(local, Pattern(50000, 3));
    // Downloads use kCase + 1, which keeps its server file through all cases. Uploads use kCase,
    // whose server file is removed before each case so that they start from nothing.
    WriteFile(fixture.ServerFile(kCase + 1), Pattern(50000, 4));
    // Status 2 has a notice of its own, while status 5 travels in wParam of the general failure.
    // The answers of 3 and 43 bytes miss the exact lengths of 4 and 44 that the parser accepts.
    struct Case {
        const char* name;
        std::uint32_t kind;
        FaultConfig faults;
        QEL::Win32::UINT message;
        QEL::Win32::WPARAM wParam;
    } cases[] = {
        {"upload status 2", CServiceTask::kUpload, {.refuseStatus = 2}, WM_SERVICE_SERVER_CHECK_FILE_FAIL, 0},
        {"upload status 5", CServiceTask::kUpload, {.refuseStatus = 5}, WM_SERVICE_SERVER_FAIL, 5},
        {"download status 5", CServiceTask::kDownload, {.refuseStatus = 5}, WM_SERVICE_SERVER_FAIL, 5},
        {"description refused",
         CServiceTask::kUpload,
         {.refuseVerifyFile = true},
         WM_SERVICE_VERIFY_FILE_FAIL,
         0},
        {"upload answer of 3 bytes",
         CServiceTask::kUpload,
         {.wrongSize = true},
         WM_SERVICE_SERVER_MSG_ERROR,
         0},
        {"description of 43 bytes",
         CServiceTask::kDownload,
         {.wrongSize = true},
         WM_SERVICE_SERVER_MSG_ERROR,
         0},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(fixture.ServerFile(kCase));
        const std::string path = c.kind == CServiceTask::kUpload ? local : fixture.LocalPath("down.dat");
        // A partial download left by an earlier case would be resumed and change where this one
        // starts.
        std::filesystem::remove(fixture.LocalPath("down.dat"));
        // A download starts with a total of 0, as its length comes from the server's answer to the
        // description.
        CServiceTask* task =
            CServiceFixture::MakeTask(c.kind, c.kind == CServiceTask::kUpload ? kCase : kCase + 1, path,
                                      c.kind == CServiceTask::kUpload ? 50000 : 0);
        const Outcome o = Transfer(task, c.faults);
        task->Release();
        ASSERT_FALSE(o.notices.empty()) << c.name;
        EXPECT_EQ(o.notices.back().message, c.message) << c.name;
        EXPECT_EQ(o.notices.back().wParam, c.wParam) << c.name;
        // Counts every notice except progress, so a failure followed or preceded by a second
        // outcome makes the test fail.
        int results = 0;
        for (const Notice& n : o.notices)
            results += n.message != WM_SERVICE_UPLOAD_PROGRESS && n.message != WM_SERVICE_DOWNLOAD_PROGRESS;
        EXPECT_EQ(results, 1) << c.name;
    }
}

// The local file already holds the first 10000 bytes. The client asks for 32588 from there, then
// continues at 42588 for the remaining 27412, and the finished file must equal the server's.
TEST_F(ServiceClient, DownloadResumesFromThePartialFileAndChecksLengthAndDigest) {
    const Bytes data = Pattern(70000, 5);
    WriteFile(fixture.ServerFile(kCase), data);
    const std::string local = fixture.LocalPath("down.dat");
    WriteFile(local, Bytes(data.begin(), data.begin() + 10000));
    CServiceTask* task = CServiceFixture::MakeTask(CServiceTask::kDownload, kCase, local, 0);
    const Outcome o = Transfer(task);
    // Read before Release, which may delete the task. Length and digest were filled in from the
    // server's answer, as the task was made with a total of 0.
    EXPECT_EQ(task->GetTotalLength(), 70000u);
    EXPECT_EQ(std::string(task->GetSha1()), CFileServiceSimulator::Sha1Hex(fixture.ServerFile(kCase)));
    task->Release();
    const auto asks = Of(o, 604);
    ASSERT_EQ(asks.size(), 2u);
    EXPECT_EQ(asks[0].offset, 10000u);
    EXPECT_EQ(asks[0].wanted, 32588u);
    EXPECT_EQ(asks[1].offset, 42588u);
    for (const SeenRequest& r : Of(o, 604))
        EXPECT_EQ(r.codec, 2);
    ASSERT_FALSE(o.notices.empty());
    EXPECT_EQ(o.notices.back().message, WM_SERVICE_DOWNLOAD_RESULT);
    EXPECT_EQ(o.notices.back().wParam, 1u);
    EXPECT_EQ(o.notices.back().dealt, 70000u);
    EXPECT_EQ(ReadFile(local), data);
}

TEST_F(ServiceClient, DownloadFaultsFailAndAWrongDigestLeavesNoFile) {
    const Bytes data = Pattern(40000, 6);
    WriteFile(fixture.ServerFile(kCase), data);
    const std::string local = fixture.LocalPath("down.dat");
    // The cases differ in what stays on disk. A chunk with the wrong offset is not written, so the
    // 10000 bytes remain; a short last chunk leaves 39999 of 40000; a complete file with the wrong
    // digest is removed.
    struct Case {
        const char* name;
        FaultConfig faults;
        std::size_t partial;
        QEL::Win32::UINT message;
        long leftSize; // -1: no file
    } cases[] = {
        {"offset 0 at position 10,000", {.wrongOffset = true}, 10000, WM_SERVICE_SERVER_MSG_ERROR, 10000},
        {"last chunk one byte short", {.shortLast = true}, 0, WM_SERVICE_FILE_ERROR, 39999},
        {"wrong digest", {.wrongDigest = true}, 0, WM_SERVICE_FILE_ERROR, -1},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(local);
        if (c.partial > 0)
            WriteFile(local, Bytes(data.begin(), data.begin() + static_cast<long>(c.partial)));
        CServiceTask* task = CServiceFixture::MakeTask(CServiceTask::kDownload, kCase, local, 0);
        const Outcome o = Transfer(task, c.faults);
        task->Release();
        ASSERT_FALSE(o.notices.empty()) << c.name;
        EXPECT_EQ(o.notices.back().message, c.message) << c.name;
        EXPECT_EQ(Exists(local), c.leftSize >= 0) << c.name;
        if (c.leftSize >= 0) {
            EXPECT_EQ(static_cast<long>(ReadFile(local).size()), c.leftSize) << c.name;
        }
        // Looks at all notices and not just the last, so a success reported before the failure is
        // caught too.
        for (const Notice& n : o.notices)
            EXPECT_NE(n.message, WM_SERVICE_DOWNLOAD_RESULT) << c.name;
    }
}

// Both faults occur in the handshake and share one message; wParam tells them apart, 1 for the
// failed server check and 2 for the refused key.
TEST_F(ServiceClient, AServerThatFailsTheCheckOrRefusesTheKeyGetsNoFileRequest) {
    const std::string local = fixture.LocalPath("upload.dat");
    WriteFile(local, Pattern(1000, 7));
    struct Case {
        FaultConfig faults;
        QEL::Win32::WPARAM reason;
    } cases[] = {{{.failVerifyServer = true}, 1}, {{.refuseKey = true}, 2}};
    for (const Case& c : cases) {
        CServiceTask* task = CServiceFixture::MakeTask(CServiceTask::kUpload, kCase, local, 1000);
        const Outcome o = Transfer(task, c.faults);
        task->Release();
        EXPECT_EQ(FileRequests(o), 0) << c.reason;
        // Exactly one notice: a handshake failure must not be followed by another outcome.
        ASSERT_EQ(o.notices.size(), 1u) << c.reason;
        EXPECT_EQ(o.notices[0].message, WM_SERVICE_VERIFY_FILE_FAIL);
        EXPECT_EQ(o.notices[0].wParam, c.reason);
        EXPECT_FALSE(Exists(fixture.ServerFile(kCase)));
    }
}

TEST_F(ServiceClient, AMissingLocalFileIsAFileError) {
    CServiceTask* task =
        CServiceFixture::MakeTask(CServiceTask::kUpload, kCase, fixture.LocalPath("missing.dat"), 100);
    const Outcome o = Transfer(task);
    task->Release();
    ASSERT_FALSE(o.notices.empty());
    EXPECT_EQ(o.notices.back().message, WM_SERVICE_FILE_ERROR);
    // No chunk may go out for a file that cannot be read. Whether a description was sent first is
    // left open.
    EXPECT_TRUE(Of(o, 602).empty());
}

TEST(ServiceTask, CutsItsTextsAndCarriesIdsAbove32Bits) {
    auto* task = new CServiceTask();
    EXPECT_EQ(task->GetKind(), 0u);
    EXPECT_EQ(task->GetCaseId(), 0u);
    // 2^53 + 1 is the first whole number a double cannot hold, so a detour through one would
    // change the id.
    task->SetCaseId((1ull << 53) + 1);
    EXPECT_EQ(task->GetCaseId(), (1ull << 53) + 1);
    // The GUID's 36 characters and the terminator fill the field of 37, so everything after them
    // is cut.
    task->SetGuid("0f8fad5b-d9cb-469f-a165-70867728950e-and-more");
    EXPECT_EQ(std::string(task->GetGuid()), "0f8fad5b-d9cb-469f-a165-70867728950e");
    task->SetSerial(L"ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // Of 26 letters, 19 remain in the field of 20.
    EXPECT_EQ(std::wstring(task->GetSerial()).size(), 19u);
    task->SetLocalPath(L"/tmp/\u00e9t\u00e9.dat");
    EXPECT_EQ(task->GetLocalPathUtf8(), "/tmp/\xc3\xa9t\xc3\xa9.dat");
    EXPECT_EQ(task->Release(), 1);
}

} // namespace
