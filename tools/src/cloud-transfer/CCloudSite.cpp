/*
 * Turns the cloud client's callbacks into steps that block until their outcome. A step starts its
 * request and pumps the loop on the calling thread; the callbacks and the window's messages
 * arriving meanwhile store a code or a failure, which ends the wait. Results of the local archive
 * work come as window messages, kept in m_heard by number. Login comes first, and a listing fills
 * the orchestrator's files. The first failure stays, so every later step on the same site fails
 * too.
 */
#include "tools/src/cloud-transfer/CCloudSite.h"

#include "comm/devproto/service/CServiceClient.h"
#include "platform/win32/WindowFunctions.h"

#include <chrono>
#include <cstring>

namespace QEL::Tools::CloudTransfer {

namespace {

using namespace QEL::Win32;
using QEL::Comm::TransferResult;

// The service's addresses and the test's paths are ASCII.
std::wstring Wide(const std::string& text) {
    return {text.begin(), text.end()};
}

// The lambda holds its own copy of the service, so it can run after the caller's object is gone.
// Without a file host, the library's own setting stays.
QEL::Cloud::CloudLinkApi ApiFor(const CloudService& service) {
    QEL::Cloud::CloudLinkApi api = QEL::Cloud::CloudLinkApi::Library();
    api.configure = [service](void* handle) {
        SetCloudBaseAddress(handle, Wide(service.base).c_str());
        SetCloudCaFile(handle, Wide(service.caFile).c_str());
        if (!service.fileHost.empty())
            SetCloudFileServer(handle, Wide(service.fileHost).c_str(), service.filePort);
    };
    return api;
}

} // namespace

CCloudSite::CCloudSite(const QEL::Comm::CloudFolders& folders, const CloudService& service) {
    if (!service.serverKeyPem.empty())
        QEL::Comm::Service::CServiceClient::SetServerPublicKey(service.serverKeyPem);
    m_main = CreateWindowHandle(m_loop, [this](HWND, UINT message, WPARAM wParam, LPARAM) {
        if (message != WM_DESTROY)
            m_heard[message] = wParam;
        return LRESULT{0};
    });
    m_client = std::make_unique<QEL::Cloud::CCloudLinkClient>(m_loop, this, ApiFor(service));
    // Takes pointers to the client and its user, so the client has to exist first.
    m_handle = std::make_unique<QEL::Comm::CQELFileHandle>(m_loop, &m_client->GetUser(), m_client.get(),
                                                           folders, m_main);
    m_user = Wide(service.user);
    m_password = Wide(service.password);
}

// The orchestrator points into the client and knows the window, so it goes first and the window
// last.
CCloudSite::~CCloudSite() {
    m_handle.reset();
    m_client.reset();
    DestroyWindow(m_main);
}

// Keeps the first reason, so that follow-up errors do not hide the cause.
void CCloudSite::Fail(const std::string& why) {
    if (m_failure.empty())
        m_failure = why;
}

// A failure ends the wait early and outweighs a true done. The two minutes cover the whole step,
// for an upload both packing and sending.
bool CCloudSite::PumpUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!done() && m_failure.empty()) {
        if (std::chrono::steady_clock::now() > end) {
            Fail("no answer within two minutes");
            break;
        }
        m_loop.PumpFor(std::chrono::milliseconds(10));
    }
    return m_failure.empty();
}

bool CCloudSite::Login() {
    m_client->Login(m_user.c_str(), m_password.c_str());
    if (!PumpUntil([this] { return m_loginCode.has_value(); }))
        return false;
    if (*m_loginCode != 200)
        Fail("the login was refused with " + std::to_string(*m_loginCode));
    return m_failure.empty();
}

bool CCloudSite::ListCases() {
    // Otherwise the code of an earlier listing would end the wait at once.
    m_listCode.reset();
    m_client->GetPatientFileList(nullptr, nullptr);
    if (!PumpUntil([this] { return m_listCode.has_value(); }))
        return false;
    if (*m_listCode != 200)
        Fail("the case list was refused with " + std::to_string(*m_listCode));
    return m_failure.empty();
}

bool CCloudSite::Upload(_CloudPatientFile& file) {
    m_uploadResult.reset();
    m_handle->AddFile(file);
    // Started only means that the job is running; the result comes through OnUploadFileResult.
    if (m_handle->UploadFile(&file) != TransferResult::Started) {
        Fail("the upload did not start");
        return false;
    }
    if (!PumpUntil([this] { return m_uploadResult.has_value(); }))
        return false;
    if (*m_uploadResult != 200)
        Fail("the upload ended with " + std::to_string(*m_uploadResult));
    return m_failure.empty();
}

bool CCloudSite::Download(const _CloudPatientFile& file) {
    m_heard.erase(QEL::Comm::WM_CLOUD_FILE_DECOMPRESS_DONE);
    if (m_handle->DownloadFile(&file) != TransferResult::Started) {
        Fail("the download did not start");
        return false;
    }
    // Waits for the unpacking, not for the transfer: a received archive still has to be checked
    // and registered. A wParam of 0 means success.
    if (!PumpUntil([this] { return m_heard.count(QEL::Comm::WM_CLOUD_FILE_DECOMPRESS_DONE) != 0; }))
        return false;
    if (m_heard[QEL::Comm::WM_CLOUD_FILE_DECOMPRESS_DONE] != 0)
        Fail("the downloaded study was not registered");
    return m_failure.empty();
}

void CCloudSite::OnLogin(int code, const _CloudUser*) {
    m_loginCode = code;
}

void CCloudSite::OnGetPatientFileList(int code, const _CloudPatientFile* list, unsigned int count) {
    if (code == 200)
        m_handle->SetFilesVector(list, static_cast<int>(count));
    // Stored after the list is handed over, so ListCases returns with the files in place.
    m_listCode = code;
}

void CCloudSite::OnGetCase(int code, std::uint64_t caseId, const char* guid) {
    if (code != 200) {
        Fail("the case was not registered: " + std::to_string(code));
        return;
    }
    // A GUID without braces has 36 characters; strnlen reads no further, even without a
    // terminator.
    m_handle->OnGetCaseId(caseId, guid != nullptr ? std::string(guid, strnlen(guid, 36)) : std::string());
}

void CCloudSite::OnUploadFileResult(std::uint64_t caseId, int result) {
    // The orchestrator hears the result before Upload's wait can end.
    m_handle->OnUploadFileResult(caseId, result);
    m_uploadResult = result;
}

void CCloudSite::OnDownloadFileResult(std::uint64_t caseId, int result) {
    m_handle->OnDownLoadFileResult(caseId, result);
    // Only a failure ends the step here; after a 200 the orchestrator goes on to the unpacking.
    if (result != 200)
        Fail("the download ended with " + std::to_string(result));
}

} // namespace QEL::Tools::CloudTransfer
