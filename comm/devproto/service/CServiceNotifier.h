#pragma once
// The owner window of a file-service client. Every notice is sent
// synchronously: the sending (TCP worker) thread waits while the owner
// handles it, and the owner may read the client's getters meanwhile. Nothing
// is sent while no window is set; SetHwnd keeps only a valid window.

#include "comm/devproto/devproto_export.h"
#include "comm/devproto/service/ServiceMessages.h"

#include <atomic>
#include <cstdint>

namespace QEL::Comm::Service {

class CServiceClient;

class DEVPROTO_EXPORT CServiceNotifier {
public:
    void SetHwnd(QEL::Win32::HWND hwnd);
    QEL::Win32::HWND GetHwnd() const { return m_window.load(); }

    void OnFileError(CServiceClient* client) { Send(WM_SERVICE_FILE_ERROR, 0, client); }
    void OnServerMsgError(CServiceClient* client, std::uint16_t code) {
        Send(WM_SERVICE_SERVER_MSG_ERROR, code, client);
    }
    void OnServerFail(CServiceClient* client, std::uint16_t code) {
        Send(WM_SERVICE_SERVER_FAIL, code, client);
    }
    // `reason`: 0 file description refused, 1 server check failed, 2 key refused.
    void OnVerifyFileFail(CServiceClient* client, int reason = 0) {
        Send(WM_SERVICE_VERIFY_FILE_FAIL, static_cast<std::uint32_t>(reason), client);
    }
    void OnServerCheckFileFail(CServiceClient* client) { Send(WM_SERVICE_SERVER_CHECK_FILE_FAIL, 0, client); }
    void OnUploadProgress(CServiceClient* client) { Send(WM_SERVICE_UPLOAD_PROGRESS, 0, client); }
    void OnUploadResult(CServiceClient* client, std::uint32_t result) {
        Send(WM_SERVICE_UPLOAD_RESULT, result, client);
    }
    void OnDownloadProgress(CServiceClient* client) { Send(WM_SERVICE_DOWNLOAD_PROGRESS, 0, client); }
    void OnDownloadResult(CServiceClient* client, std::uint32_t result) {
        Send(WM_SERVICE_DOWNLOAD_RESULT, result, client);
    }

private:
    void Send(QEL::Win32::UINT message, std::uint32_t wParam, CServiceClient* client);

    std::atomic<QEL::Win32::HWND> m_window{nullptr};
};

} // namespace QEL::Comm::Service
