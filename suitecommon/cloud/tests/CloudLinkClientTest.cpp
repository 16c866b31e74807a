// The cloud client with a fake cloud interface: which call each request
// makes on the worker thread, which slot each reply reaches on the
// user-interface thread, and what the transfer events do.
#include "suitecommon/cloud/CCloudLinkClient.h"

#include "platform/win32/CQueueMessageLoop.h"
#include "platform/win32/WindowFunctions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace QEL::Cloud;
using namespace QEL::Win32;
using namespace std::chrono_literals;

namespace {

// The text is 36 characters; CaseOf() copies it with its terminator, and the expected log lines
// append it as it stands.
constexpr const char* kGuid = "0A1B2C3D-0000-4000-8000-000000000001";

// One log for both threads: the fake interface and the listener append to it.
struct Log {
    struct Entry {
        std::string text;
        std::thread::id thread;
    };
    // The thread id is taken inside Add(), so an entry names the thread that made the call.
    // ThreadOf() relies on that to tell worker calls from listener slots.
    void Add(std::string text) {
        std::lock_guard lock(mutex);
        entries.push_back({std::move(text), std::this_thread::get_id()});
    }
    // Returns a copy made under the lock, so a test can compare it while the worker goes on
    // appending.
    std::vector<std::string> Texts() {
        std::lock_guard lock(mutex);
        std::vector<std::string> out;
        for (const auto& e : entries)
            out.push_back(e.text);
        return out;
    }
    // Gives the thread of the first entry with exactly this text. With no match it returns a
    // default id, which equals no running thread, so a comparison with a real thread fails instead
    // of passing by accident.
    std::thread::id ThreadOf(const std::string& text) {
        std::lock_guard lock(mutex);
        for (const auto& e : entries)
            if (e.text == text)
                return e.thread;
        return {};
    }
    std::size_t Size() {
        std::lock_guard lock(mutex);
        return entries.size();
    }
    // Left open to the fixture and the tests, which hold it themselves while they clear or trim
    // the entries.
    std::mutex mutex;
    std::vector<Entry> entries;
};

// A null pointer gives an empty string. Each character is cut down to one char, so the test data
// has to stay plain ASCII to be compared reliably.
std::string Narrow(const wchar_t* text) {
    std::string out;
    for (; text != nullptr && *text != 0; ++text)
        out += static_cast<char>(*text);
    return out;
}

// Only year and month are kept, without padding: March 2026 becomes "2026-3". Null is spelled out
// so that an open end of the range shows up in the log.
std::string Time(const SYSTEMTIME* time) {
    return time == nullptr ? "null" : std::to_string(time->wYear) + "-" + std::to_string(time->wMonth);
}

// The cloud interface: records every call, answers with `code`.
struct FakeCloud {
    // Each lambda that captures does so through `this`, so the fake must outlive every client
    // built from the result. The codes are read when a call is made and may change between
    // requests, while `withTransfers` is read here and must be set before.
    CloudLinkApi Api() {
        CloudLinkApi api;
        // Any non-null pointer will do as the handle, because the other lambdas ignore the one
        // they are given.
        api.createHandle = [this]() -> void* { return noHandle ? nullptr : this; };
        api.releaseHandle = [this](void*) { log.Add("release-handle"); };
        // The user is filled in whatever `loginCode` says. That lets a test tell the user passed
        // to the slot from the copy the client keeps: with 401 the slot still sees doctor 42.
        api.login = [this](void*, const wchar_t* user, const wchar_t*, _CloudUser* out) {
            log.Add("login " + Narrow(user));
            out->doctorId = 42;
            out->type = 2;
            return loginCode;
        };
        api.logout = [this](void*) { return Record("logout"); };
        api.changePassword = [this](void*, const wchar_t*, const wchar_t*) {
            return Record("change-password");
        };
        // Hands out the fake's own array and not a fresh allocation, so the list stays valid as
        // long as the fake does.
        api.getSubOrgList = [this](void*, _CloudOrganization*& list, unsigned int& count) {
            list = orgs;
            count = 2;
            return Record("orgs");
        };
        api.getPatientFileList = [this](void*, SYSTEMTIME* from, SYSTEMTIME* to,
                                        const _CloudPatientFile*& list, unsigned int& count) {
            list = cases;
            count = 1;
            return Record("cases " + Time(from) + " " + Time(to));
        };
        // The new id is written into the caller's struct, 77 on success and 0 otherwise. It has
        // its own return code, so a registration can be refused while the other calls still answer
        // 200.
        api.preUploadFile = [this](void*, _CloudPatientFile* file) {
            file->caseId = preUploadCode == 200 ? 77 : 0;
            log.Add("pre-upload");
            return preUploadCode;
        };
        api.changePatientInfo = [this](void*, const _CloudPatient* p) {
            return Record("change-patient " + std::to_string(p->patientId));
        };
        api.cancelUploadFile = [this](void*, std::uint64_t id) {
            return Record("cancel-upload " + std::to_string(id));
        };
        api.cancelDownloadFile = [this](void*, std::uint64_t id) {
            return Record("cancel-download " + std::to_string(id));
        };
        api.deleteUploadFile = [this](void*, std::uint64_t id) {
            return Record("delete " + std::to_string(id));
        };
        api.uploadReport = [this](void*, std::uint64_t id, const wchar_t* path, HWND) {
            return Record("upload-report " + std::to_string(id) + " " + Narrow(path));
        };
        api.downloadReport = [this](void*, std::uint64_t id, const wchar_t* path, HWND) {
            return Record("download-report " + std::to_string(id) + " " + Narrow(path));
        };
        // When this is false both transfer members stay unset, which is how a test gets a transfer
        // that cannot be queued.
        if (withTransfers) {
            api.uploadFile = [this](void*, std::uint64_t id, const wchar_t* serial, const wchar_t* guid,
                                    std::uint32_t size, const wchar_t* path, HWND owner) {
                // Stored before Record() takes the log's lock, so a test that has since seen the
                // "upload" entry through that lock also sees this value.
                lastOwner = owner;
                return Record("upload " + std::to_string(id) + " " + Narrow(serial) + " " + Narrow(guid) +
                              " " + std::to_string(size) + " " + Narrow(path));
            };
            api.downloadFile = [this](void*, std::uint64_t id, const wchar_t*, const wchar_t*, std::uint32_t,
                                      const wchar_t* path, HWND) {
                return Record("download " + std::to_string(id) + " " + Narrow(path));
            };
        }
        // A "client" is the address of a FakeParty; others are no file-service client.
        api.describeEvent = [](UINT, WPARAM, LPARAM lParam, TransferEventParty& out) {
            // The message parameter is read as a pointer at once, so a zero lParam has to be
            // turned away before this call.
            const auto* party = reinterpret_cast<const TransferEventParty*>(lParam);
            if (party->caseId == 0)
                return false;
            out = *party;
            return true;
        };
        // The tests let the task pointer refer to an int, whose value makes the entry
        // recognisable: a task of 5 logs "release-task 5". That int must live until the worker has
        // run the release.
        api.releaseTask = [this](void* task) {
            log.Add("release-task " + std::to_string(*static_cast<int*>(task)));
        };
        return api;
    }
    // Logs first and then answers, so the call's entry is in place before the client can pass the
    // result on to a slot.
    int Record(std::string text) {
        log.Add(std::move(text));
        return code;
    }

    // A reference, so the fixture has to declare its log before this object.
    Log& log;
    int code = 200;
    int loginCode = 200;
    int preUploadCode = 200;
    bool noHandle = false;
    bool withTransfers = true;
    HWND lastOwner = nullptr;
    // Two entries, to match the count of 2 that getSubOrgList reports. The listener prints the
    // second name, so "B" in the log proves that the array arrived and not just its count.
    _CloudOrganization orgs[2] = {{1, L"A"}, {2, L"B"}};
    _CloudPatientFile cases[1] = {};
};

// Turns each slot into one line of text, with the values in the order the slot receives them.
// Replies to requests therefore read code then id ("OnDeleteFile 200 9"), while transfer results
// read id then result ("OnUploadFileResult 88 200").
class RecordingListener : public CICloudLinkListener {
public:
    explicit RecordingListener(Log& log) : m_log(log) {}
    // A null user and an empty one log differently: "null" when the request never reached the
    // worker, 0 when the worker answered without a handle.
    void OnLogin(int code, const _CloudUser* user) override {
        Add("OnLogin " + std::to_string(code) + " " + (user ? std::to_string(user->doctorId) : "null"));
    }
    void OnLogout(int code) override { Add("OnLogout " + std::to_string(code)); }
    void OnChangePassword(int code) override { Add("OnChangePassword " + std::to_string(code)); }
    // The count is printed as 0 when there is no list, so a count that comes without data does not
    // look like a result.
    void OnGetPatientFileList(int code, const _CloudPatientFile* list, unsigned int count) override {
        Add("OnGetPatientFileList " + std::to_string(code) + " " +
            std::to_string(list != nullptr ? count : 0));
    }
    // Reads the second element, so a list that is not null must hold at least two organizations,
    // as the fake's does.
    void OnGetSubOrgList(int code, const _CloudOrganization* list, unsigned int count) override {
        Add("OnGetSubOrgList " + std::to_string(code) + " " + std::to_string(count) +
            (list != nullptr ? " " + Narrow(list[1].name) : ""));
    }
    void OnChangePatientInfo(int code, std::int64_t id) override { Two("OnChangePatientInfo", code, id); }
    void OnGetCase(int code, std::uint64_t id, const char* guid) override {
        Add("OnGetCase " + std::to_string(code) + " " + std::to_string(id) + " " + guid);
    }
    void OnCancelUploadFile(int code, std::uint64_t id) override { Two("OnCancelUploadFile", code, id); }
    void OnUploadFileProgress(std::uint64_t id, int total, int sent) override {
        Add("OnUploadFileProgress " + std::to_string(id) + " " + std::to_string(total) + " " +
            std::to_string(sent));
    }
    void OnUploadFileResult(std::uint64_t id, int result) override { Two("OnUploadFileResult", id, result); }
    void OnCancelDownloadFile(int code, std::uint64_t id) override { Two("OnCancelDownloadFile", code, id); }
    void OnDownloadFileProgress(std::uint64_t id, int total, int got) override {
        Add("OnDownloadFileProgress " + std::to_string(id) + " " + std::to_string(total) + " " +
            std::to_string(got));
    }
    void OnDownloadFileResult(std::uint64_t id, int result) override {
        Two("OnDownloadFileResult", id, result);
    }
    void OnDeleteFile(int code, std::uint64_t id) override { Two("OnDeleteFile", code, id); }
    void OnUploadReportProgress(std::uint64_t, int, int) override { Add("OnUploadReportProgress"); }
    void OnUploadReportResult(int code, std::uint64_t id) override { Two("OnUploadReportResult", code, id); }
    void OnDownloadReportProgress(std::uint64_t, int, int) override { Add("OnDownloadReportProgress"); }
    void OnDownloadReportResult(int code, std::uint64_t id) override {
        Two("OnDownloadReportResult", code, id);
    }
    void OnFileError(std::uint64_t id) override { One("OnFileError", id); }
    void OnServerMsgError(std::uint64_t id, int code) override { Two("OnServerMsgError", id, code); }
    void OnServerFail(std::uint64_t id, int code) override { Two("OnServerFail", id, code); }
    void OnVerifyFileFail(std::uint64_t id) override { One("OnVerifyFileFail", id); }
    void OnTransferReserved(std::uint64_t) override { Add("OnTransferReserved"); }
    void OnTcpConnFail(std::uint64_t id) override { One("OnTcpConnFail", id); }
    void OnTcpTimeout(std::uint64_t id) override { One("OnTcpTimeout", id); }
    void OnTcpConnClose(std::uint64_t id) override { One("OnTcpConnClose", id); }
    void OnCrcCheckFail(std::uint64_t id) override { One("OnCrcCheckFail", id); }

private:
    void Add(std::string text) { m_log.Add(std::move(text)); }
    // Templates, because codes are int and ids are signed or unsigned 64-bit values;
    // std::to_string then picks the overload that fits each.
    template <class A>
    void One(const char* name, A a) {
        Add(std::string(name) + " " + std::to_string(a));
    }
    template <class A, class B>
    void Two(const char* name, A a, B b) {
        Add(std::string(name) + " " + std::to_string(a) + " " + std::to_string(b));
    }
    Log& m_log;
};

// Builds a case with all other fields zero. An id of 0 stands for a case not yet registered, which
// makes UploadFile() go through the registration call first; any other id, such as 31, skips it.
_CloudPatientFile CaseOf(std::uint64_t caseId) {
    _CloudPatientFile file{};
    file.caseId = caseId;
    // The extra byte is the terminator, since the listener prints the guid as a C string.
    std::memcpy(file.guid, kGuid, std::strlen(kGuid) + 1);
    std::wcscpy(file.deviceSerial, L"J8-0042");
    file.size = 1234;
    return file;
}

class CloudLinkClientTest : public ::testing::Test {
protected:
    // A null argument selects the recording listener, so a client with no listener at all has to
    // be constructed directly. The interface is put together here, which means `withTransfers`
    // must already have its final value.
    void Make(CICloudLinkListener* listener = nullptr) {
        m_client = std::make_unique<CCloudLinkClient>(m_loop, listener != nullptr ? listener : &m_listener,
                                                      m_cloud.Api());
    }

    // Pumps the user-interface loop until `done` (or a generous deadline).
    void PumpWhileNot(const std::function<bool()>& done) {
        // Running into the deadline is not a failure in itself. The function just returns, and the
        // comparison that follows in the test reports what is missing.
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        // Pumps in short slices because the condition may come true through the worker alone, with
        // no message arriving to end a longer wait.
        while (!done() && std::chrono::steady_clock::now() < deadline)
            m_loop.PumpFor(5ms);
    }
    // Counts the entries of both threads since the log was last cleared. One request with its
    // reply makes two, so a second request without clearing needs a count of 4.
    void PumpUntil(std::size_t count) {
        PumpWhileNot([&] { return m_log.Size() >= count; });
    }
    // Waits for the worker to have handled everything posted so far.
    void Settle() {
        // Logout serves as a marker: it is queued behind the earlier requests, so its reply shows
        // that the worker has got through them. It needs a running worker and a listener.
        m_client->Logout();
        PumpWhileNot([&] {
            const auto texts = m_log.Texts();
            // rfind() with position 0 tests for a prefix, so the marker is recognised whatever
            // code it carries.
            return !texts.empty() && texts.back().rfind("OnLogout", 0) == 0;
        });
        // Removes the marker's own two entries. They are the last two only if the slots of earlier
        // requests ran before the worker came to the logout, and the lists compared after Settle()
        // depend on that order.
        std::lock_guard lock(m_log.mutex);
        m_log.entries.pop_back(); // OnLogout
        m_log.entries.pop_back(); // logout
    }

    // Members are destroyed in reverse order: the client goes first, while the loop, log, fake
    // interface and listener it uses are still alive. Keep `m_client` last.
    CQueueMessageLoop m_loop;
    Log m_log;
    FakeCloud m_cloud{m_log};
    RecordingListener m_listener{m_log};
    std::unique_ptr<CCloudLinkClient> m_client;
};

TEST_F(CloudLinkClientTest, EachRequestReachesItsCallOnTheWorkerAndItsReplyOnTheUiThread) {
    Make();
    // The third value is the day of the week and the fourth the day, so these are the first of
    // March and the first of April. Only year and month appear in the log.
    const SYSTEMTIME from{2026, 3, 0, 1, 0, 0, 0, 0};
    const SYSTEMTIME to{2026, 4, 0, 1, 0, 0, 0, 0};
    // Month 0 is not a date; the client is expected to pass null for that end of the range and
    // keep the other end.
    const SYSTEMTIME noMonth{2026, 0, 0, 1, 0, 0, 0, 0};
    _CloudPatient patient{};
    patient.patientId = 5;
    // Each row gives a request, the text of its interface call and the text of its slot. The
    // second argument of CancelUploadFile() picks the call: 1 cancels an upload and 0 a download,
    // yet both answer through OnCancelUploadFile.
    const struct {
        std::function<void(CCloudLinkClient&)> request;
        std::string call;
        std::string slot;
    } cases[] = {
        {[](auto& c) { c.Login(L"ann", L"secret"); }, "login ann", "OnLogin 200 42"},
        {[](auto& c) { c.Logout(); }, "logout", "OnLogout 200"},
        {[](auto& c) { c.ChangePassword(L"a", L"b"); }, "change-password", "OnChangePassword 200"},
        {[](auto& c) { c.GetPatientFileList(nullptr, nullptr); }, "cases null null",
         "OnGetPatientFileList 200 1"},
        {[&](auto& c) { c.GetPatientFileList(&from, &to); }, "cases 2026-3 2026-4",
         "OnGetPatientFileList 200 1"},
        {[&](auto& c) { c.GetPatientFileList(&noMonth, &to); }, "cases null 2026-4",
         "OnGetPatientFileList 200 1"},
        {[](auto& c) { c.GetSubOrgList(); }, "orgs", "OnGetSubOrgList 200 2 B"},
        {[&](auto& c) { c.ChangePatientInfo(&patient); }, "change-patient 5", "OnChangePatientInfo 200 5"},
        {[](auto& c) { c.CancelUploadFile(9, 1); }, "cancel-upload 9", "OnCancelUploadFile 200 9"},
        {[](auto& c) { c.CancelUploadFile(9, 0); }, "cancel-download 9", "OnCancelUploadFile 200 9"},
        {[](auto& c) { c.DeleteFile(9); }, "delete 9", "OnDeleteFile 200 9"},
        {[](auto& c) { c.CancelDownloadFile(9); }, "cancel-download 9", "OnCancelDownloadFile 200 9"},
        {[](auto& c) { c.UploadReport(L"/r/a.7z", 9); }, "upload-report 9 /r/a.7z",
         "OnUploadReportResult 200 9"},
        {[](auto& c) { c.DownloadReport(L"/r/b.7z", 9); }, "download-report 9 /r/b.7z",
         "OnDownloadReportResult 200 9"},
    };
    for (const auto& c : cases) {
        {
            std::lock_guard lock(m_log.mutex);
            m_log.entries.clear();
        }
        c.request(*m_client);
        // Two entries are the call and its slot. The exact comparison below also fixes their
        // order.
        PumpUntil(2);
        ASSERT_EQ(m_log.Texts(), (std::vector<std::string>{c.call, c.slot})) << c.call;
        EXPECT_EQ(m_log.ThreadOf(c.call), m_client->GetWorkerThreadId()) << c.call;
        EXPECT_EQ(m_log.ThreadOf(c.slot), std::this_thread::get_id()) << c.slot;
    }
    // Without this the two thread checks in the loop could both hold with everything running on
    // one thread.
    EXPECT_NE(m_client->GetWorkerThreadId(), std::this_thread::get_id());
}

// The registration call supplies id 77, the listener learns it through OnGetCase, and only then
// does the transfer start, carrying the new id with the serial, guid and size of the case.
TEST_F(CloudLinkClientTest, UploadRegistersANewCaseOnceBeforeItsTransfer) {
    Make();
    const _CloudPatientFile fresh = CaseOf(0);
    m_client->UploadFile(L"/d/a.7z", &fresh);
    Settle();
    EXPECT_EQ(m_log.Texts(),
              (std::vector<std::string>{"pre-upload", std::string("OnGetCase 200 77 ") + kGuid,
                                        std::string("upload 77 J8-0042 ") + kGuid + " 1234 /d/a.7z"}));
    // The transfer is given the client's own window, the same one to which the event tests send
    // their messages.
    EXPECT_EQ(m_cloud.lastOwner, m_client->GetHwnd());

    // A registered case goes straight to its transfer; a refused registration queues none.
    m_log.entries.clear();
    const _CloudPatientFile registered = CaseOf(31);
    m_client->UploadFile(L"/d/b.7z", &registered);
    // Set before the request that reads it is queued. The upload of case 31 ahead of it makes no
    // registration call, so the new code cannot affect it.
    m_cloud.preUploadCode = 500;
    // `fresh` still has id 0, because the id from the first registration went into the client's
    // copy, so this upload registers again.
    m_client->UploadFile(L"/d/c.7z", &fresh);
    Settle();
    EXPECT_EQ(m_log.Texts(),
              (std::vector<std::string>{std::string("upload 31 J8-0042 ") + kGuid + " 1234 /d/b.7z",
                                        "pre-upload", std::string("OnGetCase 500 0 ") + kGuid}));
}

// With the transfer members unset the client answers -3 in the result slot, after the case id, and
// nothing is logged by the interface.
TEST_F(CloudLinkClientTest, ATransferThatIsNotQueuedIsReportedAsItsResult) {
    m_cloud.withTransfers = false;
    Make();
    const _CloudPatientFile registered = CaseOf(31);
    m_client->UploadFile(L"/d/b.7z", &registered);
    m_client->DownloadFile(L"/d/b.7z", &registered);
    Settle();
    EXPECT_EQ(m_log.Texts(),
              (std::vector<std::string>{"OnUploadFileResult 31 -3", "OnDownloadFileResult 31 -3"}));
}

TEST_F(CloudLinkClientTest, AFailedLoginLeavesTheUserCopyButStillCallsItsSlot) {
    Make();
    m_cloud.loginCode = 401;
    m_client->Login(L"ann", L"wrong");
    PumpUntil(2);
    EXPECT_EQ(m_log.Texts(), (std::vector<std::string>{"login ann", "OnLogin 401 42"}));
    // The slot was handed doctor 42, but the client's copy stays at its initial 0 because the code
    // was not 200.
    EXPECT_EQ(m_client->GetUser().doctorId, 0u);
    m_cloud.loginCode = 200;
    m_client->Login(L"ann", L"right");
    // The log was not cleared, so the two entries of the failed login count as well.
    PumpUntil(4);
    EXPECT_EQ(m_client->GetUser().doctorId, 42u);
    EXPECT_EQ(m_client->GetUser().type, 2u);
}

TEST_F(CloudLinkClientTest, TransferEventsReachTheirSlotsAndReleaseTasksOnTheWorker) {
    Make();
    int taskId = 5;
    // After the task come the case id, the total and the amount transferred, which a progress slot
    // prints as "88 1000 250". The stranger has case id 0, which describeEvent rejects.
    TransferEventParty party{&taskId, 88, 1000, 250};
    TransferEventParty stranger{&taskId, 0, 0, 0};
    const auto client = reinterpret_cast<LPARAM>(&party);
    // Errors and results end a transfer, so its task is released; progress leaves it running and
    // must not release it. Result 1 is translated to 200, while other values pass through: 0 stays
    // 0 and a failed server check reports its 6.
    const struct {
        UINT message;
        WPARAM wParam;
        std::string slot; // empty: none
        bool released;
    } cases[] = {
        {WM_SERVICE_FILE_ERROR, 0, "OnFileError 88", true},
        {WM_SERVICE_SERVER_MSG_ERROR, 3, "OnServerMsgError 88 3", true},
        {WM_SERVICE_SERVER_FAIL, 4, "OnServerFail 88 4", true},
        {WM_SERVICE_VERIFY_FILE_FAIL, 0, "OnVerifyFileFail 88", true},
        {WM_SERVICE_SERVER_CHECK_FILE_FAIL, 6, "OnUploadFileResult 88 6", true},
        {WM_SERVICE_UPLOAD_PROGRESS, 0, "OnUploadFileProgress 88 1000 250", false},
        // The file service's 1 for a whole transfer is the suite's 200.
        {WM_SERVICE_UPLOAD_RESULT, 1, "OnUploadFileResult 88 200", true},
        {WM_SERVICE_DOWNLOAD_PROGRESS, 0, "OnDownloadFileProgress 88 1000 250", false},
        {WM_SERVICE_DOWNLOAD_RESULT, 1, "OnDownloadFileResult 88 200", true},
        {WM_SERVICE_DOWNLOAD_RESULT, 0, "OnDownloadFileResult 88 0", true},
        {WM_TCP_TIMEOUT, 0, "OnTcpTimeout 88", true},
        {WM_TCP_CONN_CLOSE, 0, "OnTcpConnClose 88", true},
        {WM_VTLT_MSG_CHECK_FAIL, 0, "OnCrcCheckFail 88", true},
        {WM_TCP_ERROR, 0, "", false},
        {WM_TCP_EXIT, 0, "", false},
    };
    for (const auto& c : cases) {
        m_log.entries.clear();
        // SendMessage returns once the window has handled the message, so the slot is logged
        // before the next line. The release goes to the worker, which is why Settle() has to
        // follow.
        SendMessage(m_client->GetHwnd(), c.message, c.wParam, client);
        // A null sender and a sender that is no file-service client do nothing.
        SendMessage(m_client->GetHwnd(), c.message, c.wParam, 0);
        SendMessage(m_client->GetHwnd(), c.message, c.wParam, reinterpret_cast<LPARAM>(&stranger));
        Settle();
        std::vector<std::string> expected;
        if (!c.slot.empty())
            expected.push_back(c.slot);
        if (c.released)
            expected.push_back("release-task 5");
        EXPECT_EQ(m_log.Texts(), expected) << std::hex << c.message;
        if (c.released) {
            EXPECT_EQ(m_log.ThreadOf("release-task 5"), m_client->GetWorkerThreadId());
        }
    }
    // The connect failure carries its case id in the parameters: high half in lParam.
    m_log.entries.clear();
    // The id is put together as 1 * 2^32 + 2 = 4294967298. No sender is described and no task
    // released, so the slot's entry is there at once and nothing needs settling.
    SendMessage(m_client->GetHwnd(), WM_TCP_CONN_FAIL, 0x00000002, 0x1);
    EXPECT_EQ(m_log.Texts(), (std::vector<std::string>{"OnTcpConnFail 4294967298"}));
}

TEST_F(CloudLinkClientTest, WithoutAListenerRepliesAreDroppedAndTasksStillReleased) {
    // Built directly, since Make() would replace the null with the recording listener.
    m_client = std::make_unique<CCloudLinkClient>(m_loop, nullptr, m_cloud.Api());
    int taskId = 6;
    TransferEventParty party{&taskId, 88, 0, 0};
    SendMessage(m_client->GetHwnd(), WM_SERVICE_UPLOAD_RESULT, 1, reinterpret_cast<LPARAM>(&party));
    SendMessage(m_client->GetHwnd(), WM_TCP_CONN_FAIL, 1, 0);
    m_client->GetSubOrgList();
    m_client->Login(L"ann", L"pw");
    // No slot can signal the end here, so the stored user is polled. The login was queued last, so
    // once its user is visible the release and the organization request have been handled too.
    PumpWhileNot([&] { return m_client->GetUser().doctorId == 42; });
    EXPECT_EQ(m_log.Texts(), (std::vector<std::string>{"release-task 6", "orgs", "login ann"}));
    EXPECT_EQ(m_client->GetUser().doctorId, 42u);
}

// Login and delete are answered with 9999 without touching the interface, and the login slot gets
// an empty user instead of null. The upload and download leave no entry at all, not even a failed
// result.
TEST_F(CloudLinkClientTest, WithoutAHandleRepliesCarry9999AndTransfersDoNothing) {
    m_cloud.noHandle = true;
    Make();
    const _CloudPatientFile fresh = CaseOf(0);
    m_client->UploadFile(L"/d/a.7z", &fresh);
    m_client->DownloadFile(L"/d/a.7z", &fresh);
    m_client->Login(L"ann", L"pw");
    m_client->DeleteFile(3);
    PumpUntil(2);
    // Both expected entries are already there; the extra time lets an unwanted one from the
    // transfers show up before the comparison.
    m_loop.PumpFor(20ms);
    EXPECT_EQ(m_log.Texts(), (std::vector<std::string>{"OnLogin 9999 0", "OnDeleteFile 9999 3"}));
}

TEST_F(CloudLinkClientTest, ARequestThatCannotReachTheWorkerIsAnsweredAtOnce) {
    Make();
    // The handle is released while the worker stops, which is why "release-handle" comes first in
    // the list.
    m_client->StopWorker();
    const _CloudPatientFile fresh = CaseOf(0);
    const _CloudPatientFile registered = CaseOf(31);
    m_client->Login(L"ann", L"pw");
    m_client->GetPatientFileList(nullptr, nullptr);
    m_client->UploadFile(L"/d/a.7z", &fresh);
    // The two uploads fail through different slots: the unregistered case through OnGetCase with
    // id 0, the registered one through its upload result.
    m_client->UploadFile(L"/d/a.7z", &registered);
    m_client->DownloadReport(L"/d/r.7z", 31);
    int taskId = 7;
    TransferEventParty party{&taskId, 88, 0, 0};
    // With no worker to take it, the task is released on this thread, still after its slot.
    SendMessage(m_client->GetHwnd(), WM_SERVICE_FILE_ERROR, 0, reinterpret_cast<LPARAM>(&party));
    // Answered on this thread before the calls return; nothing reached the interface.
    EXPECT_EQ(m_log.Texts(), (std::vector<std::string>{
                                 "release-handle", "OnLogin 9999 null", "OnGetPatientFileList 9999 0",
                                 std::string("OnGetCase 9999 0 ") + kGuid, "OnUploadFileResult 31 9999",
                                 "OnDownloadReportResult 9999 31", "OnFileError 88", "release-task 7"}));
}

TEST_F(CloudLinkClientTest, DestroyingTheClientFreesQueuedRequestsWithoutListenerCalls) {
    Make();
    for (int i = 0; i < 20; ++i) {
        m_client->Login(L"ann", L"pw");
        m_client->ChangePatientInfo(nullptr);
        m_client->UploadReport(L"/d/r.7z", 1);
    }
    // Destroys the client while many of the 60 requests may still be queued; how many the worker
    // gets through is left open, so only slot entries are checked.
    m_client.reset();
    // Whatever the worker still called, no slot ran (the loop was not pumped) and
    // nothing is left for the loop to deliver.
    m_loop.PumpFor(20ms);
    // Slot entries start with "On" and interface entries with a lower-case letter, so the prefix
    // alone tells them apart.
    for (const auto& text : m_log.Texts())
        EXPECT_NE(text.rfind("On", 0), 0u) << text;
}

} // namespace
