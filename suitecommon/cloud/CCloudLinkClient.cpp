/*
 * Turns calls for cloud work into messages to a worker thread, and turns the messages that come
 * back to a hidden window into listener calls. The request methods copy their arguments to the
 * heap where there are any and go through Request, which hands the pointer to the worker with a
 * message number that tells its type. If the post fails, AnswerUnposted makes the matching
 * listener call on the spot and frees the payload. Incoming messages reach OnMessage, which offers
 * them to OnReply first and then to OnTransferEvent. The window has to exist before the worker
 * starts, and it is destroyed before the worker is stopped.
 */
#include "suitecommon/cloud/CCloudLinkClient.h"

#include "platform/win32/WindowFunctions.h"

#include <cstring>
#include <string>

namespace QEL::Cloud {

using namespace QEL::Win32;

namespace {

// Null becomes an empty string, because constructing a std::wstring from a null pointer is
// undefined.
std::wstring Wide(const wchar_t* text) {
    return text != nullptr ? std::wstring(text) : std::wstring();
}

// A path's UTF-8 bytes as wide characters (the cloud interface takes wide texts).
std::wstring WidePath(const std::filesystem::path& path) {
    const std::string text = path.string();
    std::wstring out;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the number of continuation bytes: 0 for ASCII, 1 to 3 for the longer
        // forms, and -1 for a byte that cannot start a character.
        const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // A bad lead byte, or a sequence cut off by the end of the text, yields one '?' and skips
        // one byte, so the loop still advances. The added 1 keeps an ASCII byte at the very end
        // from counting as cut off.
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size() + (extra == 0 ? 1 : 0)) {
            out += L'?';
            ++i;
            continue;
        }
        // The mask shrinks with the length of the sequence and leaves only the payload bits of the
        // lead byte. For the bytes C3 A9, extra is 1, C3 & 1F gives 3, and (3 << 6) | 29 gives E9,
        // which is é.
        char32_t value = extra == 0 ? c : (c & (0x3F >> extra));
        for (int k = 1; k <= extra; ++k)
            value = (value << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out += static_cast<wchar_t>(value);
        i += extra + 1;
    }
    return out;
}

// The type is lost in the cast. The receiver picks it again from the message number alone, so a
// request number and its payload type must be changed together, here, in AnswerUnposted and on the
// worker's side.
template <class T>
LPARAM ToParam(T* payload) {
    return reinterpret_cast<LPARAM>(payload);
}

// Progress events are the ones after which the transfer goes on and still needs its task.
// OnTransferEvent asks this only for events that describeEvent has resolved to a task.
bool ReleasesTask(UINT message) {
    return message != WM_SERVICE_UPLOAD_PROGRESS && message != WM_SERVICE_DOWNLOAD_PROGRESS;
}

} // namespace

CCloudLinkClient::CCloudLinkClient(CIMessageLoop& loop, CICloudLinkListener* listener, CloudLinkApi api)
    : m_listener(listener), m_api(api) {
    // The window comes first because the worker is given its handle to send replies to. The
    // handler captures this, so the object must stay at one address; the deleted copy operations
    // keep to that.
    m_hwnd = CreateWindowHandle(loop, [this](HWND, UINT message, WPARAM wParam, LPARAM lParam) {
        return OnMessage(message, wParam, lParam);
    });
    // m_api already holds its own copy, which the client needs for describeEvent and for releasing
    // a task without the worker, so the parameter can be moved on to the thread.
    m_thread = std::make_unique<CCloudLinkThread>(m_hwnd, std::move(api));
    m_thread->Start();
}

CCloudLinkClient::~CCloudLinkClient() {
    // The sink goes first: a reply the worker sends from now on finds no
    // window, so no listener call can follow the owner's destruction.
    DestroyWindow(m_hwnd);
    m_hwnd = nullptr;
    // Runs with the default bound of five seconds. The thread object itself goes afterwards, when
    // the members are destroyed.
    StopWorker();
}

void CCloudLinkClient::StopWorker(std::chrono::milliseconds bound) {
    // m_thread is stopped but not reset, so a later Request still has an object to ask and takes
    // the AnswerUnposted path instead of dereferencing null.
    m_thread->Stop(bound);
}

// Ownership of a payload in lParam passes on with a successful post, so it must not be touched
// after that. On failure it is still held here, and AnswerUnposted disposes of it. In that case
// the listener is called before the request method returns, so callers must be ready for a nested
// callback.
void CCloudLinkClient::Request(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!m_thread->PostRequest(message, wParam, lParam))
        AnswerUnposted(message, wParam, lParam);
}

void CCloudLinkClient::AnswerUnposted(UINT message, WPARAM wParam, LPARAM lParam) {
    constexpr int code = kCloudNoWorker;
    CICloudLinkListener* l = m_listener;
    // Kept as a lambda so that lParam is read as a case id only in the branches where it points to
    // one; for other messages it is null or points to a different type.
    auto caseIdOf = [lParam] { return *reinterpret_cast<const std::uint64_t*>(lParam); };
    switch (message) {
        case WM_CLOUD_REQ_LOGIN:
            if (l)
                l->OnLogin(code, nullptr);
            break;
        case WM_CLOUD_REQ_LOGOUT:
            if (l)
                l->OnLogout(code);
            break;
        case WM_CLOUD_REQ_CHANGE_PASSWORD:
            if (l)
                l->OnChangePassword(code);
            break;
        case WM_CLOUD_REQ_GET_FILE_LIST:
            if (l)
                l->OnGetPatientFileList(code, nullptr, 0);
            break;
        case WM_CLOUD_REQ_GET_SUB_ORG_LIST:
            if (l)
                l->OnGetSubOrgList(code, nullptr, 0);
            break;
        case WM_CLOUD_REQ_CHANGE_PATIENT_INFO:
            if (l)
                l->OnChangePatientInfo(code, static_cast<std::int64_t>(
                                                 reinterpret_cast<const _CloudPatient*>(lParam)->patientId));
            break;
        case WM_CLOUD_REQ_UPLOAD_FILE:
        case WM_CLOUD_REQ_DOWNLOAD_FILE: {
            // A transfer that failed to post is reported by what it was. A download goes to
            // OnDownloadFileResult. An upload with case id 0 has no case yet, so it is answered as
            // a failed OnGetCase, with the guid to identify it. An upload with a case id goes to
            // OnUploadFileResult. These two result callbacks take the case id before the code,
            // unlike most of the others.
            const auto* block = reinterpret_cast<const CloudTransferBlock*>(lParam);
            if (l == nullptr)
                break;
            if (message == WM_CLOUD_REQ_DOWNLOAD_FILE)
                l->OnDownloadFileResult(block->file.caseId, code);
            else if (block->file.caseId == 0)
                l->OnGetCase(code, 0, block->file.guid);
            else
                l->OnUploadFileResult(block->file.caseId, code);
            break;
        }
        case WM_CLOUD_REQ_CANCEL_TRANSFER:
            if (l)
                l->OnCancelUploadFile(code, caseIdOf());
            break;
        case WM_CLOUD_REQ_DELETE_FILE:
            if (l)
                l->OnDeleteFile(code, caseIdOf());
            break;
        case WM_CLOUD_REQ_CANCEL_DOWNLOAD:
            if (l)
                l->OnCancelDownloadFile(code, caseIdOf());
            break;
        case WM_CLOUD_REQ_UPLOAD_REPORT:
        case WM_CLOUD_REQ_DOWNLOAD_REPORT: {
            const auto caseId = reinterpret_cast<const CloudReportBlock*>(lParam)->caseId;
            if (l && message == WM_CLOUD_REQ_UPLOAD_REPORT)
                l->OnUploadReportResult(code, caseId);
            else if (l)
                l->OnDownloadReportResult(code, caseId);
            break;
        }
        case WM_CLOUD_REQ_RELEASE_TASK:
            // No worker to release it on: released here rather than never.
            if (m_api.releaseTask)
                m_api.releaseTask(reinterpret_cast<void*>(lParam));
            // Returns instead of breaking because lParam is the task itself, not a heap payload,
            // and must not reach FreePayload.
            return;
        default:
            break;
    }
    (void)wParam;
    // Freed last, since the listener calls above read from the payload and OnGetCase is handed its
    // guid. It also runs when there is no listener.
    CCloudLinkThread::FreePayload(message, lParam);
}

void CCloudLinkClient::Login(const wchar_t* user, const wchar_t* password) {
    // Both texts are copied before the call returns, so the caller may reuse or clear its buffers
    // at once.
    auto* texts = new CloudTwoTexts{Wide(user), Wide(password)};
    Request(WM_CLOUD_REQ_LOGIN, 0, ToParam(texts));
}

void CCloudLinkClient::Logout() {
    Request(WM_CLOUD_REQ_LOGOUT, 0, 0);
}

void CCloudLinkClient::ChangePassword(const wchar_t* oldPassword, const wchar_t* newPassword) {
    auto* texts = new CloudTwoTexts{Wide(oldPassword), Wide(newPassword)};
    Request(WM_CLOUD_REQ_CHANGE_PASSWORD, 0, ToParam(texts));
}

void CCloudLinkClient::GetPatientFileList(const SYSTEMTIME* from, const SYSTEMTIME* to) {
    // A null bound leaves its member just as CloudDateBounds initialises it.
    auto* bounds = new CloudDateBounds;
    if (from != nullptr)
        bounds->from = *from;
    if (to != nullptr)
        bounds->to = *to;
    Request(WM_CLOUD_REQ_GET_FILE_LIST, 0, ToParam(bounds));
}

void CCloudLinkClient::GetSubOrgList() {
    Request(WM_CLOUD_REQ_GET_SUB_ORG_LIST, 0, 0);
}

void CCloudLinkClient::ChangePatientInfo(const _CloudPatient* patient) {
    // A null patient ends the call with no request and no listener call, so the caller must not
    // wait for an answer. UploadFile and DownloadFile treat a null file the same way.
    if (patient == nullptr)
        return;
    Request(WM_CLOUD_REQ_CHANGE_PATIENT_INFO, 0, ToParam(new _CloudPatient(*patient)));
}

void CCloudLinkClient::UploadFile(const wchar_t* path, const _CloudPatientFile* file) {
    if (file == nullptr)
        return;
    // The file record is copied by value. A null path does not stop the request; it travels as an
    // empty string.
    Request(WM_CLOUD_REQ_UPLOAD_FILE, 0, ToParam(new CloudTransferBlock{*file, Wide(path), {}}));
}

void CCloudLinkClient::CancelUploadFile(std::uint64_t caseId, int upload) {
    // The flag travels in wParam and the case id by pointer. The reply differs: OnReply takes the
    // case id from the value of lParam itself.
    Request(WM_CLOUD_REQ_CANCEL_TRANSFER, static_cast<WPARAM>(upload), ToParam(new std::uint64_t(caseId)));
}

void CCloudLinkClient::DeleteFile(std::uint64_t caseId) {
    Request(WM_CLOUD_REQ_DELETE_FILE, 0, ToParam(new std::uint64_t(caseId)));
}

void CCloudLinkClient::DownloadFile(const wchar_t* path, const _CloudPatientFile* file) {
    if (file == nullptr)
        return;
    Request(WM_CLOUD_REQ_DOWNLOAD_FILE, 0, ToParam(new CloudTransferBlock{*file, Wide(path), {}}));
}

void CCloudLinkClient::CancelDownloadFile(std::uint64_t caseId) {
    Request(WM_CLOUD_REQ_CANCEL_DOWNLOAD, 0, ToParam(new std::uint64_t(caseId)));
}

void CCloudLinkClient::UploadReport(const wchar_t* path, std::uint64_t caseId) {
    Request(WM_CLOUD_REQ_UPLOAD_REPORT, 0, ToParam(new CloudReportBlock{caseId, Wide(path)}));
}

void CCloudLinkClient::DownloadReport(const wchar_t* path, std::uint64_t caseId) {
    Request(WM_CLOUD_REQ_DOWNLOAD_REPORT, 0, ToParam(new CloudReportBlock{caseId, Wide(path)}));
}

void CCloudLinkClient::UploadFile(const std::filesystem::path& archive, const _CloudPatientFile& file) {
    // The temporary wide string lives until the end of this statement, which is enough because the
    // called overload copies both the path and the file record before it returns. The other path
    // overloads below rely on the same thing.
    UploadFile(WidePath(archive).c_str(), &file);
}

void CCloudLinkClient::DownloadFile(const std::filesystem::path& archive, const _CloudPatientFile& file) {
    DownloadFile(WidePath(archive).c_str(), &file);
}

void CCloudLinkClient::CancelTransfer(std::uint64_t caseId, int cancel) {
    CancelUploadFile(caseId, cancel);
}

void CCloudLinkClient::CancelDownload(std::uint64_t caseId) {
    CancelDownloadFile(caseId);
}

void CCloudLinkClient::UploadReport(std::uint64_t caseId, const std::filesystem::path& archive) {
    // The argument order is swapped between the two overloads: case id first here, path first in
    // the one it calls.
    UploadReport(WidePath(archive).c_str(), caseId);
}

void CCloudLinkClient::DownloadReport(std::uint64_t caseId, const std::filesystem::path& archive) {
    DownloadReport(WidePath(archive).c_str(), caseId);
}

LRESULT CCloudLinkClient::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // A message that neither method knows is ignored, and the window procedure answers 0 in every
    // case.
    if (!OnReply(message, wParam, lParam))
        OnTransferEvent(message, wParam, lParam);
    return 0;
}

// Returns true for a known reply even when there is no listener or no data, so that it is not
// offered to OnTransferEvent as well. Whether lParam is a pointer or a plain value depends on the
// message. What it points to is only read here, not freed.
bool CCloudLinkClient::OnReply(UINT message, WPARAM wParam, LPARAM lParam) {
    const int code = static_cast<int>(wParam);
    CICloudLinkListener* l = m_listener;
    // Meaningful only for the cancel and delete replies, which carry the case id by value; in
    // other branches the same bits may be a pointer.
    const auto caseId = static_cast<std::uint64_t>(lParam);
    switch (message) {
        case WM_CLOUD_REPLY_LOGIN: {
            const auto* user = reinterpret_cast<const _CloudUser*>(lParam);
            // The user is stored before the listener is called, so GetUser already returns the new
            // user inside OnLogin. A failed login leaves the previous one in place.
            if (code == 200 && user != nullptr)
                m_user = *user;
            if (l)
                l->OnLogin(code, user);
            return true;
        }
        case WM_CLOUD_REPLY_LOGOUT:
            if (l)
                l->OnLogout(code);
            return true;
        case WM_CLOUD_REPLY_CHANGE_PASSWORD:
            if (l)
                l->OnChangePassword(code);
            return true;
        case WM_CLOUD_REPLY_GET_FILE_LIST: {
            const auto* answer = reinterpret_cast<const CloudListReply*>(lParam);
            if (l && answer)
                l->OnGetPatientFileList(code, static_cast<const _CloudPatientFile*>(answer->list),
                                        answer->count);
            return true;
        }
        case WM_CLOUD_REPLY_GET_SUB_ORG_LIST: {
            const auto* answer = reinterpret_cast<const CloudListReply*>(lParam);
            if (l && answer)
                l->OnGetSubOrgList(code, static_cast<const _CloudOrganization*>(answer->list), answer->count);
            return true;
        }
        case WM_CLOUD_REPLY_CHANGE_PATIENT_INFO:
            if (l)
                l->OnChangePatientInfo(code, static_cast<std::int64_t>(lParam));
            return true;
        case WM_CLOUD_REPLY_GET_CASE: {
            const auto* block = reinterpret_cast<const CloudTransferBlock*>(lParam);
            if (l && block)
                l->OnGetCase(code, block->file.caseId, block->file.guid);
            return true;
        }
        // A refused transfer is reported through the same callbacks as a finished one, so the
        // listener has a single place to learn how a transfer ended.
        case WM_CLOUD_REPLY_UPLOAD_REFUSED:
        case WM_CLOUD_REPLY_DOWNLOAD_REFUSED: {
            const auto* block = reinterpret_cast<const CloudTransferBlock*>(lParam);
            if (l && block && message == WM_CLOUD_REPLY_UPLOAD_REFUSED)
                l->OnUploadFileResult(block->file.caseId, code);
            else if (l && block)
                l->OnDownloadFileResult(block->file.caseId, code);
            return true;
        }
        case WM_CLOUD_REPLY_CANCEL_TRANSFER:
            if (l)
                l->OnCancelUploadFile(code, caseId);
            return true;
        case WM_CLOUD_REPLY_DELETE_FILE:
            if (l)
                l->OnDeleteFile(code, caseId);
            return true;
        case WM_CLOUD_REPLY_CANCEL_DOWNLOAD:
            if (l)
                l->OnCancelDownloadFile(code, caseId);
            return true;
        case WM_CLOUD_REPLY_UPLOAD_REPORT:
        case WM_CLOUD_REPLY_DOWNLOAD_REPORT: {
            const auto* block = reinterpret_cast<const CloudReportBlock*>(lParam);
            if (l && block && message == WM_CLOUD_REPLY_UPLOAD_REPORT)
                l->OnUploadReportResult(code, block->caseId);
            else if (l && block)
                l->OnDownloadReportResult(code, block->caseId);
            return true;
        }
        default:
            return false;
    }
}

bool CCloudLinkClient::OnTransferEvent(UINT message, WPARAM wParam, LPARAM lParam) {
    CICloudLinkListener* l = m_listener;
    switch (message) {
        case WM_TCP_CONN_FAIL:
            // The case id travels in the parameters: high half in lParam, low half in wParam.
            if (l)
                l->OnTcpConnFail((static_cast<std::uint64_t>(lParam) << 32) |
                                 static_cast<std::uint32_t>(wParam));
            return true;
        case WM_TCP_ERROR:
        // Consumed without a listener call and without releasing a task.
        case WM_TCP_EXIT:
            return true;
        case WM_SERVICE_FILE_ERROR:
        case WM_SERVICE_SERVER_MSG_ERROR:
        case WM_SERVICE_SERVER_FAIL:
        case WM_SERVICE_VERIFY_FILE_FAIL:
        case WM_SERVICE_SERVER_CHECK_FILE_FAIL:
        case WM_SERVICE_UPLOAD_PROGRESS:
        case WM_SERVICE_UPLOAD_RESULT:
        case WM_SERVICE_DOWNLOAD_PROGRESS:
        case WM_SERVICE_DOWNLOAD_RESULT:
        case WM_TCP_TIMEOUT:
        case WM_TCP_CONN_CLOSE:
        case WM_VTLT_MSG_CHECK_FAIL:
            break;
        default:
            return false;
    }
    TransferEventParty party;
    // describeEvent fills party with the case id, the byte counts or other totals, and the task.
    // Without it there is no case to name to the listener and no task to hand back, so the event
    // ends here.
    if (lParam == 0 || !m_api.describeEvent || !m_api.describeEvent(message, wParam, lParam, party))
        return true;
    const std::uint64_t id = party.caseId;
    // The file service ends a whole transfer with 1; the listener hears the
    // suite's success code, 200, as from every other request.
    const bool whole =
        (message == WM_SERVICE_UPLOAD_RESULT || message == WM_SERVICE_DOWNLOAD_RESULT) && wParam == 1;
    const int value = whole ? 200 : static_cast<int>(wParam);
    if (l != nullptr) {
        switch (message) {
            case WM_SERVICE_FILE_ERROR:
                l->OnFileError(id);
                break;
            case WM_SERVICE_SERVER_MSG_ERROR:
                l->OnServerMsgError(id, value);
                break;
            case WM_SERVICE_SERVER_FAIL:
                l->OnServerFail(id, value);
                break;
            case WM_SERVICE_VERIFY_FILE_FAIL:
                l->OnVerifyFileFail(id);
                break;
            // A failed check on the server counts as the upload's result. It is not among the
            // translated events, so the listener gets wParam unchanged.
            case WM_SERVICE_SERVER_CHECK_FILE_FAIL:
            case WM_SERVICE_UPLOAD_RESULT:
                l->OnUploadFileResult(id, value);
                break;
            case WM_SERVICE_UPLOAD_PROGRESS:
                l->OnUploadFileProgress(id, party.total, party.dealt);
                break;
            case WM_SERVICE_DOWNLOAD_PROGRESS:
                l->OnDownloadFileProgress(id, party.total, party.dealt);
                break;
            case WM_SERVICE_DOWNLOAD_RESULT:
                l->OnDownloadFileResult(id, value);
                break;
            case WM_TCP_TIMEOUT:
                l->OnTcpTimeout(id);
                break;
            case WM_TCP_CONN_CLOSE:
                l->OnTcpConnClose(id);
                break;
            case WM_VTLT_MSG_CHECK_FAIL:
                l->OnCrcCheckFail(id);
                break;
            default:
                break;
        }
    }
    // Placed outside the listener test so that tasks are released even when nobody listens, and
    // after the call so that the listener runs first. The client must therefore still exist when
    // the listener returns.
    if (ReleasesTask(message) && party.task != nullptr)
        ReleaseTask(party.task);
    return true;
}

void CCloudLinkClient::ReleaseTask(void* task) {
    // The task pointer is sent as it is, with no payload around it. If the worker has stopped,
    // AnswerUnposted releases the task on the calling thread.
    Request(WM_CLOUD_REQ_RELEASE_TASK, 0, reinterpret_cast<LPARAM>(task));
}

} // namespace QEL::Cloud
