#pragma once
// The cloud client's worker: a thread with its own queue that owns the cloud
// handle and makes every call of the cloud interface, one at a time in
// posting order. Requests arrive as thread messages with a heap payload
// (below); the worker frees each one, and sends each reply to the owner
// window with SendMessage, so the reply's pointers stay valid while the owner
// handles it.
//
// The worker's state outlives the object: Stop waits for the thread only so
// long, and a thread still in a cloud call then finishes on its own.

#include "cloudlink/CloudLink.h"
#include "platform/win32/Win32Types.h"
#include "suitecommon/cloud/CloudLinkApi.h"
#include "suitecommon/suitecommon_export.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace QEL::Cloud {

using QEL::Win32::UINT;

// Requests (thread messages to the worker).
inline constexpr UINT WM_CLOUD_REQ_LOGIN = 0x401;
inline constexpr UINT WM_CLOUD_REQ_LOGOUT = 0x402;
inline constexpr UINT WM_CLOUD_REQ_CHANGE_PASSWORD = 0x403;
inline constexpr UINT WM_CLOUD_REQ_GET_FILE_LIST = 0x404;
inline constexpr UINT WM_CLOUD_REQ_GET_SUB_ORG_LIST = 0x405;
inline constexpr UINT WM_CLOUD_REQ_CHANGE_PATIENT_INFO = 0x406;
inline constexpr UINT WM_CLOUD_REQ_UPLOAD_FILE = 0x407;
inline constexpr UINT WM_CLOUD_REQ_CANCEL_TRANSFER = 0x408;
inline constexpr UINT WM_CLOUD_REQ_DELETE_FILE = 0x409;
inline constexpr UINT WM_CLOUD_REQ_DOWNLOAD_FILE = 0x40A;
inline constexpr UINT WM_CLOUD_REQ_CANCEL_DOWNLOAD = 0x40B;
inline constexpr UINT WM_CLOUD_REQ_UPLOAD_REPORT = 0x40C;
inline constexpr UINT WM_CLOUD_REQ_DOWNLOAD_REPORT = 0x40D;
inline constexpr UINT WM_CLOUD_REQ_RELEASE_TASK = 0x415;

// Replies (sent to the owner window).
inline constexpr UINT WM_CLOUD_REPLY_LOGIN = 0x401;
inline constexpr UINT WM_CLOUD_REPLY_LOGOUT = 0x402;
inline constexpr UINT WM_CLOUD_REPLY_CHANGE_PASSWORD = 0x403;
inline constexpr UINT WM_CLOUD_REPLY_GET_FILE_LIST = 0x404;
inline constexpr UINT WM_CLOUD_REPLY_GET_SUB_ORG_LIST = 0x405;
inline constexpr UINT WM_CLOUD_REPLY_CHANGE_PATIENT_INFO = 0x406;
inline constexpr UINT WM_CLOUD_REPLY_GET_CASE = 0x407;
inline constexpr UINT WM_CLOUD_REPLY_CANCEL_TRANSFER = 0x408;
inline constexpr UINT WM_CLOUD_REPLY_DELETE_FILE = 0x409;
inline constexpr UINT WM_CLOUD_REPLY_CANCEL_DOWNLOAD = 0x40A;
inline constexpr UINT WM_CLOUD_REPLY_UPLOAD_REPORT = 0x40C;
inline constexpr UINT WM_CLOUD_REPLY_DOWNLOAD_REPORT = 0x40E;
// A transfer request whose call did not queue the transfer (it would never
// report): wParam the code, lParam the transfer block.
inline constexpr UINT WM_CLOUD_REPLY_UPLOAD_REFUSED = 0x410;
inline constexpr UINT WM_CLOUD_REPLY_DOWNLOAD_REFUSED = 0x411;

// The worker's answer when it has no cloud handle, and the client's when a
// request cannot reach the worker.
inline constexpr int kCloudNoWorker = 9999;

// Request payloads. Texts are wiped before they are freed (passwords).
struct CloudTwoTexts {
    std::wstring first;
    std::wstring second;
    ~CloudTwoTexts();
};
struct CloudDateBounds {
    QEL::Win32::SYSTEMTIME from{};
    QEL::Win32::SYSTEMTIME to{};
};
struct CloudTransferBlock {
    _CloudPatientFile file{};
    std::wstring path;
    std::wstring unused;
};
struct CloudReportBlock {
    std::uint64_t caseId = 0;
    std::wstring path;
};
// The lParam of a list reply.
struct CloudListReply {
    const void* list = nullptr;
    unsigned int count = 0;
};

class SUITECOMMON_EXPORT CCloudLinkThread {
public:
    CCloudLinkThread(QEL::Win32::HWND owner, CloudLinkApi api);
    // Stops the worker (bounded, as Stop).
    ~CCloudLinkThread();
    CCloudLinkThread(const CCloudLinkThread&) = delete;
    CCloudLinkThread& operator=(const CCloudLinkThread&) = delete;

    bool Start();
    // Queues a request; the worker owns the payload from then on. False when
    // the worker takes no more requests (the caller keeps the payload).
    bool PostRequest(UINT message, QEL::Win32::WPARAM wParam, QEL::Win32::LPARAM lParam);
    // Takes no more requests; those queued are freed without a call. Waits
    // at most `bound` for the thread to end.
    void Stop(std::chrono::milliseconds bound = std::chrono::seconds(5));
    std::thread::id GetThreadId() const;

    // Frees a request's payload by its message number.
    static void FreePayload(UINT message, QEL::Win32::LPARAM lParam);

private:
    struct State;
    static void Run(const std::shared_ptr<State>& state);
    static void Handle(State& state, UINT message, QEL::Win32::WPARAM wParam, QEL::Win32::LPARAM lParam);

    std::shared_ptr<State> m_state;
    // Joined when it ends within the stop's bound, so its thread-local state
    // (the TLS library's among it) is gone before the owner goes on; left
    // running on its own otherwise.
    std::thread m_worker;
};

} // namespace QEL::Cloud
