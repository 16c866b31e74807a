#pragma once
// The cloud client of the user-interface thread: a hidden message sink on the
// caller's loop and one worker thread (CCloudLinkThread) that makes every
// call of the cloud interface. Each request copies what it is given into a
// payload for the worker and returns at once; the outcome arrives through the
// listener on the loop's thread. The sink is also the owner window of the
// archive transfers: their file-service and transport events become listener
// calls, and their tasks are released on the worker.
//
// A request that cannot reach the worker (stopped) is answered at once with
// code 9999 and its payload freed. The destructor drops the sink first (no
// listener call after it), then stops the worker and waits for it only so long.

#include "cloudlink/CloudLink.h"
#include "platform/win32/CIMessageLoop.h"
#include "platform/win32/Win32Types.h"
#include "suitecommon/cloud/CCloudLinkThread.h"
#include "suitecommon/cloud/CICloudLinkListener.h"
#include "suitecommon/cloud/CICloudLogin.h"
#include "suitecommon/cloud/CICloudTransferRequests.h"
#include "suitecommon/cloud/CloudDevice.h"
#include "suitecommon/cloud/CloudLinkApi.h"
#include "suitecommon/suitecommon_export.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

namespace QEL::Cloud {

// Transfer events of the file service and the transport, by their numbers.
inline constexpr UINT WM_SERVICE_FILE_ERROR = 0x1A45;
inline constexpr UINT WM_SERVICE_SERVER_MSG_ERROR = 0x1A46;
inline constexpr UINT WM_SERVICE_SERVER_FAIL = 0x1A47;
inline constexpr UINT WM_SERVICE_VERIFY_FILE_FAIL = 0x1A48;
inline constexpr UINT WM_SERVICE_SERVER_CHECK_FILE_FAIL = 0x1A49;
inline constexpr UINT WM_SERVICE_UPLOAD_PROGRESS = 0x1A4A;
inline constexpr UINT WM_SERVICE_UPLOAD_RESULT = 0x1A4B;
inline constexpr UINT WM_SERVICE_DOWNLOAD_PROGRESS = 0x1A4C;
inline constexpr UINT WM_SERVICE_DOWNLOAD_RESULT = 0x1A4D;
inline constexpr UINT WM_TCP_ERROR = 0x1AE7;
inline constexpr UINT WM_TCP_TIMEOUT = 0x1AE8;
inline constexpr UINT WM_TCP_CONN_CLOSE = 0x1AE9;
inline constexpr UINT WM_TCP_EXIT = 0x1AEA;
inline constexpr UINT WM_TCP_CONN_FAIL = 0x1AEB;
inline constexpr UINT WM_VTLT_MSG_CHECK_FAIL = 0x184F;

class SUITECOMMON_EXPORT CCloudLinkClient : public QEL::Comm::CICloudTransferRequests, public CICloudLogin {
public:
    // `loop` is the user-interface thread's; the listener may be null (results
    // are dropped then). `api` defaults to the cloud library.
    explicit CCloudLinkClient(QEL::Win32::CIMessageLoop& loop, CICloudLinkListener* listener,
                              CloudLinkApi api = CloudLinkApi::Library());
    ~CCloudLinkClient() override;
    CCloudLinkClient(const CCloudLinkClient&) = delete;
    CCloudLinkClient& operator=(const CCloudLinkClient&) = delete;

    void Login(const wchar_t* user, const wchar_t* password) override;
    void Logout();
    void ChangePassword(const wchar_t* oldPassword, const wchar_t* newPassword);
    // Either bound may be null (open).
    void GetPatientFileList(const QEL::Win32::SYSTEMTIME* from, const QEL::Win32::SYSTEMTIME* to);
    void GetSubOrgList();
    void ChangePatientInfo(const _CloudPatient* patient);
    void UploadFile(const wchar_t* path, const _CloudPatientFile* file);
    // upload non-zero: stop the transfer and cancel the case; 0: stop the local transfer only.
    void CancelUploadFile(std::uint64_t caseId, int upload);
    void DeleteFile(std::uint64_t caseId);
    void DownloadFile(const wchar_t* path, const _CloudPatientFile* file);
    void CancelDownloadFile(std::uint64_t caseId);
    void UploadReport(const wchar_t* path, std::uint64_t caseId);
    void DownloadReport(const wchar_t* path, std::uint64_t caseId);

    static unsigned int DeviceLocalToCloud(unsigned int code) { return QEL::Cloud::DeviceLocalToCloud(code); }
    static unsigned int DeviceCloudToLocal(unsigned int code) { return QEL::Cloud::DeviceCloudToLocal(code); }

    // The transfer orchestrator's requests.
    void UploadFile(const std::filesystem::path& archive, const _CloudPatientFile& file) override;
    void DownloadFile(const std::filesystem::path& archive, const _CloudPatientFile& file) override;
    void CancelTransfer(std::uint64_t caseId, int cancel) override;
    void CancelDownload(std::uint64_t caseId) override;
    void UploadReport(std::uint64_t caseId, const std::filesystem::path& archive) override;
    void DownloadReport(std::uint64_t caseId, const std::filesystem::path& archive) override;

    // The user of the last login that returned 200.
    const _CloudUser& GetUser() const { return m_user; }
    QEL::Win32::HWND GetHwnd() const { return m_hwnd; }
    std::thread::id GetWorkerThreadId() const { return m_thread->GetThreadId(); }
    // Ends the worker (bounded); later requests are answered with 9999.
    void StopWorker(std::chrono::milliseconds bound = std::chrono::seconds(5));

private:
    QEL::Win32::LRESULT OnMessage(UINT message, QEL::Win32::WPARAM wParam, QEL::Win32::LPARAM lParam);
    bool OnReply(UINT message, QEL::Win32::WPARAM wParam, QEL::Win32::LPARAM lParam);
    bool OnTransferEvent(UINT message, QEL::Win32::WPARAM wParam, QEL::Win32::LPARAM lParam);
    // Posts to the worker; when that fails answers at once with 9999 and frees the payload.
    void Request(UINT message, QEL::Win32::WPARAM wParam, QEL::Win32::LPARAM lParam);
    void AnswerUnposted(UINT message, QEL::Win32::WPARAM wParam, QEL::Win32::LPARAM lParam);
    void ReleaseTask(void* task);

    CICloudLinkListener* m_listener;
    CloudLinkApi m_api;
    _CloudUser m_user{};
    QEL::Win32::HWND m_hwnd = nullptr;
    std::unique_ptr<CCloudLinkThread> m_thread;
};

} // namespace QEL::Cloud
