/*
 * Passes requests to a single worker thread and sends the answers to a window. PostRequest queues
 * a message with its heap payload; Run takes messages in turn and hands them to Handle, which
 * makes the call and sends any reply, or to FreePayload once a stop has begun. Object and worker
 * share one State, whose mutex guards accepting, done and id, while handle and user belong to the
 * worker. Start must come before PostRequest, and Stop is final: a stopped object cannot be
 * started again.
 */
#include "suitecommon/cloud/CCloudLinkThread.h"

#include "platform/win32/CQueueMessageLoop.h"
#include "platform/win32/WindowFunctions.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace QEL::Cloud {

using namespace QEL::Win32;

namespace {

// Ends the worker's loop; queued behind every request posted before it.
constexpr UINT kQuit = 0x4FF;

// The cast is unchecked, so T must be the type the poster allocated for that message number.
// Handle and FreePayload both delete through it and must agree.
template <class T>
T* Payload(LPARAM lParam) {
    return reinterpret_cast<T*>(lParam);
}

// A bound whose month is 0 is no bound.
SYSTEMTIME* Bound(SYSTEMTIME& time) {
    // A default SYSTEMTIME has wMonth 0 and gives null; wMonth 5 gives a pointer into the caller's
    // struct, valid only while that struct lives.
    return time.wMonth == 0 ? nullptr : &time;
}

void Wipe(std::wstring& text) {
    std::fill(text.begin(), text.end(), L'\0');
    // Keeps the compiler from dropping the stores to a string about to go.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    text.clear();
}

} // namespace

// The body runs before the members are destroyed, so both buffers still exist to be overwritten.
CloudTwoTexts::~CloudTwoTexts() {
    Wipe(first);
    Wipe(second);
}

// Held by the object and by the thread's lambda, so a detached worker can still use the queue,
// table and mutex after the object is gone.
struct CCloudLinkThread::State {
    State(HWND window, CloudLinkApi table) : owner(window), api(std::move(table)) {}

    const HWND owner;
    const CloudLinkApi api;
    CQueueMessageLoop loop;
    std::mutex mutex;
    std::condition_variable ended;
    bool accepting = true;
    bool done = false;
    std::atomic<bool> stopping{false};
    // A default id means not started. It stays set after the thread ends, so Start cannot succeed
    // twice.
    std::thread::id id;
    // Worker thread only.
    void* handle = nullptr;
    _CloudUser user{};
};

CCloudLinkThread::CCloudLinkThread(HWND owner, CloudLinkApi api)
    : m_state(std::make_shared<State>(owner, std::move(api))) {}

CCloudLinkThread::~CCloudLinkThread() {
    Stop();
}

bool CCloudLinkThread::Start() {
    // Held until the id is stored, so PostRequest and Stop never see a running worker without its
    // id.
    std::lock_guard lock(m_state->mutex);
    if (m_state->id != std::thread::id() || !m_state->accepting)
        return false;
    m_worker = std::thread([state = m_state] { Run(state); });
    m_state->id = m_worker.get_id();
    return true;
}

std::thread::id CCloudLinkThread::GetThreadId() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->id;
}

bool CCloudLinkThread::PostRequest(UINT message, WPARAM wParam, LPARAM lParam) {
    // The check and the post share one lock with Stop. Otherwise a request could land behind
    // kQuit, where Run no longer reads, and its payload would never be freed.
    std::lock_guard lock(m_state->mutex);
    if (!m_state->accepting || m_state->id == std::thread::id())
        return false;
    return m_state->loop.Post(MSG{nullptr, message, wParam, lParam});
}

void CCloudLinkThread::Stop(std::chrono::milliseconds bound) {
    std::unique_lock lock(m_state->mutex);
    if (!m_state->accepting)
        return;
    m_state->accepting = false;
    if (m_state->id == std::thread::id())
        return;
    // Set before kQuit is queued, so Run frees the requests still waiting ahead of it instead of
    // calling the cloud.
    m_state->stopping = true;
    m_state->loop.Post(MSG{nullptr, kQuit, 0, 0});
    // Waiting releases the mutex, which Run needs to set done; the predicate keeps a spurious
    // wake-up from counting as the end.
    const bool ended = m_state->ended.wait_for(lock, bound, [this] { return m_state->done; });
    lock.unlock();
    if (!m_worker.joinable())
        return;
    // Once done is set the thread has only to return, so the join is short. After a timeout a join
    // would have no bound, and destroying a joinable std::thread ends the program, hence the
    // detach.
    if (ended && m_worker.get_id() != std::this_thread::get_id())
        m_worker.join();
    else
        m_worker.detach();
}

void CCloudLinkThread::Run(const std::shared_ptr<State>& state) {
    state->loop.AttachToCurrentThread();
    if (state->api.createHandle)
        state->handle = state->api.createHandle();
    if (state->handle != nullptr && state->api.configure)
        state->api.configure(state->handle);
    MSG message;
    while (true) {
        if (!state->loop.GetMessage(message, std::chrono::hours(1)))
            continue;
        if (message.message == kQuit)
            break;
        // Tasks are released even while stopping: the transfers wait for it.
        if (state->stopping && message.message != WM_CLOUD_REQ_RELEASE_TASK)
            FreePayload(message.message, message.lParam);
        else
            Handle(*state, message.message, message.wParam, message.lParam);
    }
    // Runs after the last Handle call and before done is set, so a Stop that sees the end finds
    // the handle released.
    if (state->handle != nullptr && state->api.releaseHandle)
        state->api.releaseHandle(state->handle);
    state->handle = nullptr;
    std::lock_guard lock(state->mutex);
    state->done = true;
    state->ended.notify_all();
}

// The types must mirror those in Handle: a request with a new payload needs a case in both, or it
// leaks during a stop. A caller whose PostRequest returned false can use this too.
void CCloudLinkThread::FreePayload(UINT message, LPARAM lParam) {
    switch (message) {
        case WM_CLOUD_REQ_LOGIN:
        case WM_CLOUD_REQ_CHANGE_PASSWORD:
            delete Payload<CloudTwoTexts>(lParam);
            break;
        case WM_CLOUD_REQ_GET_FILE_LIST:
            delete Payload<CloudDateBounds>(lParam);
            break;
        case WM_CLOUD_REQ_CHANGE_PATIENT_INFO:
            delete Payload<_CloudPatient>(lParam);
            break;
        case WM_CLOUD_REQ_UPLOAD_FILE:
        case WM_CLOUD_REQ_DOWNLOAD_FILE:
            delete Payload<CloudTransferBlock>(lParam);
            break;
        case WM_CLOUD_REQ_CANCEL_TRANSFER:
        case WM_CLOUD_REQ_DELETE_FILE:
        case WM_CLOUD_REQ_CANCEL_DOWNLOAD:
            delete Payload<std::uint64_t>(lParam);
            break;
        case WM_CLOUD_REQ_UPLOAD_REPORT:
        case WM_CLOUD_REQ_DOWNLOAD_REPORT:
            delete Payload<CloudReportBlock>(lParam);
            break;
        default:
            // Logout and sub-organisations carry none; a task is released, not freed.
            break;
    }
}

void CCloudLinkThread::Handle(State& state, UINT message, WPARAM wParam, LPARAM lParam) {
    const CloudLinkApi& api = state.api;
    void* const handle = state.handle;
    const HWND owner = state.owner;
    // SendMessage returns only after the window has handled the message, so value may point at a
    // local. A negative code such as -3 becomes a large unsigned wParam; cast back to int it is -3
    // again.
    auto reply = [owner](UINT number, int code, LPARAM value) {
        SendMessage(owner, number, static_cast<WPARAM>(code), value);
    };
    // Arguments are taken by value. A function with reference out-parameters would fill only the
    // copies, so the two list requests test handle and function themselves.
    auto call = [handle](const auto& function, auto... arguments) {
        return handle != nullptr && function ? function(handle, arguments...) : kCloudNoWorker;
    };
    switch (message) {
        case WM_CLOUD_REQ_LOGIN: {
            auto* texts = Payload<CloudTwoTexts>(lParam);
            const int code = call(api.login, texts->first.c_str(), texts->second.c_str(), &state.user);
            // Deleting first wipes the texts before the owner's handler runs.
            delete texts;
            reply(WM_CLOUD_REPLY_LOGIN, code, reinterpret_cast<LPARAM>(&state.user));
            break;
        }
        case WM_CLOUD_REQ_LOGOUT:
            reply(WM_CLOUD_REPLY_LOGOUT, call(api.logout), 0);
            break;
        case WM_CLOUD_REQ_CHANGE_PASSWORD: {
            auto* texts = Payload<CloudTwoTexts>(lParam);
            const int code = call(api.changePassword, texts->first.c_str(), texts->second.c_str());
            delete texts;
            reply(WM_CLOUD_REPLY_CHANGE_PASSWORD, code, 0);
            break;
        }
        case WM_CLOUD_REQ_GET_FILE_LIST: {
            auto* bounds = Payload<CloudDateBounds>(lParam);
            const _CloudPatientFile* list = nullptr;
            unsigned int count = 0;
            int code = kCloudNoWorker;
            if (handle != nullptr && api.getPatientFileList)
                code = api.getPatientFileList(handle, Bound(bounds->from), Bound(bounds->to), list, count);
            // Not earlier: Bound returned pointers into this block.
            delete bounds;
            CloudListReply answer{list, count};
            reply(WM_CLOUD_REPLY_GET_FILE_LIST, code, reinterpret_cast<LPARAM>(&answer));
            break;
        }
        case WM_CLOUD_REQ_GET_SUB_ORG_LIST: {
            _CloudOrganization* list = nullptr;
            unsigned int count = 0;
            int code = kCloudNoWorker;
            if (handle != nullptr && api.getSubOrgList)
                code = api.getSubOrgList(handle, list, count);
            CloudListReply answer{list, count};
            reply(WM_CLOUD_REPLY_GET_SUB_ORG_LIST, code, reinterpret_cast<LPARAM>(&answer));
            break;
        }
        case WM_CLOUD_REQ_CHANGE_PATIENT_INFO: {
            auto* patient = Payload<_CloudPatient>(lParam);
            const int code = call(api.changePatientInfo, static_cast<const _CloudPatient*>(patient));
            const auto id = static_cast<LPARAM>(patient->patientId);
            delete patient;
            reply(WM_CLOUD_REPLY_CHANGE_PATIENT_INFO, code, id);
            break;
        }
        case WM_CLOUD_REQ_UPLOAD_FILE:
        case WM_CLOUD_REQ_DOWNLOAD_FILE: {
            // Frees the block on each way out, after any reply that points at it has returned.
            std::unique_ptr<CloudTransferBlock> block(Payload<CloudTransferBlock>(lParam));
            if (handle == nullptr)
                break;
            const bool upload = message == WM_CLOUD_REQ_UPLOAD_FILE;
            // An upload without a case id is registered first, and the owner has handled that
            // reply before the transfer is requested. With code 500, for example, caseId becomes
            // 0, the reply carries 500 and no transfer follows; with 200 the block's caseId and
            // guid are used below.
            if (upload && block->file.caseId == 0) {
                const int code = api.preUploadFile ? api.preUploadFile(handle, &block->file) : kCloudNoWorker;
                if (code != 200)
                    block->file.caseId = 0;
                reply(WM_CLOUD_REPLY_GET_CASE, code, reinterpret_cast<LPARAM>(block.get()));
                if (code != 200)
                    break;
            }
            // strnlen stops at 36, so a GUID that fills its field without a terminator is not
            // overrun.
            const std::wstring guid(block->file.guid, block->file.guid + strnlen(block->file.guid, 36));
            const CloudLinkApi::Transfer& transfer = upload ? api.uploadFile : api.downloadFile;
            // Without the library's transfers the request fails as a handle without session would.
            const int code = transfer ? transfer(handle, block->file.caseId, block->file.deviceSerial,
                                                 guid.c_str(), block->file.size, block->path.c_str(), owner)
                                      : -3;
            // A transfer that was not queued never reports; its owner hears it here.
            if (code != 200)
                reply(upload ? WM_CLOUD_REPLY_UPLOAD_REFUSED : WM_CLOUD_REPLY_DOWNLOAD_REFUSED, code,
                      reinterpret_cast<LPARAM>(block.get()));
            break;
        }
        case WM_CLOUD_REQ_CANCEL_TRANSFER: {
            auto* id = Payload<std::uint64_t>(lParam);
            // wParam picks the direction: non-zero cancels an upload, 0 a download. Both use the
            // same reply number.
            const int code =
                wParam != 0 ? call(api.cancelUploadFile, *id) : call(api.cancelDownloadFile, *id);
            const auto caseId = static_cast<LPARAM>(*id);
            delete id;
            reply(WM_CLOUD_REPLY_CANCEL_TRANSFER, code, caseId);
            break;
        }
        case WM_CLOUD_REQ_DELETE_FILE:
        case WM_CLOUD_REQ_CANCEL_DOWNLOAD: {
            auto* id = Payload<std::uint64_t>(lParam);
            const bool remove = message == WM_CLOUD_REQ_DELETE_FILE;
            const int code = remove ? call(api.deleteUploadFile, *id) : call(api.cancelDownloadFile, *id);
            const auto caseId = static_cast<LPARAM>(*id);
            delete id;
            reply(remove ? WM_CLOUD_REPLY_DELETE_FILE : WM_CLOUD_REPLY_CANCEL_DOWNLOAD, code, caseId);
            break;
        }
        case WM_CLOUD_REQ_UPLOAD_REPORT:
        case WM_CLOUD_REQ_DOWNLOAD_REPORT: {
            std::unique_ptr<CloudReportBlock> block(Payload<CloudReportBlock>(lParam));
            const bool up = message == WM_CLOUD_REQ_UPLOAD_REPORT;
            const int code =
                call(up ? api.uploadReport : api.downloadReport, block->caseId, block->path.c_str(), owner);
            reply(up ? WM_CLOUD_REPLY_UPLOAD_REPORT : WM_CLOUD_REPLY_DOWNLOAD_REPORT, code,
                  reinterpret_cast<LPARAM>(block.get()));
            break;
        }
        case WM_CLOUD_REQ_RELEASE_TASK:
            // lParam is the task itself, not a heap payload, so nothing is deleted; no reply is
            // sent.
            if (api.releaseTask)
                api.releaseTask(reinterpret_cast<void*>(lParam));
            break;
        default:
            break;
    }
}

} // namespace QEL::Cloud
