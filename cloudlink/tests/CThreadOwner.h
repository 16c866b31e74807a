/*
 * Runs a message window on a private thread and turns each message that reaches Handle into a
 * CTransferNotice. Test threads read the notices through Count and Notices, or block in WaitFor
 * until enough of one kind have come. One mutex guards the window handle, the quit flag and the
 * notices, and m_changed is signalled once the window exists and after each new notice. The window
 * is created, pumped and destroyed on that same thread, which the destructor stops and joins.
 */
#pragma once
// The owner window of cloud file transfers on a thread of its own, as the
// cloud client's window is: it records every notice, hands back each transfer
// once its outcome arrived and releases closed connections.

#include "comm/devproto/service/CServiceClient.h"
#include "comm/devproto/service/CServiceTask.h"
#include "comm/devproto/service/ServiceMessages.h"
#include "comm/tcplink/CTcpClient.h"
#include "comm/tcplink/TcpMessages.h"
#include "platform/win32/CQueueMessageLoop.h"
#include "platform/win32/WindowFunctions.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace QEL::Cloud::Test {

using QEL::Comm::Service::CServiceClient;
using QEL::Comm::Service::CServiceTask;
using QEL::Comm::Service::WM_SERVICE_DOWNLOAD_PROGRESS;
using QEL::Comm::Service::WM_SERVICE_DOWNLOAD_RESULT;
using QEL::Comm::Service::WM_SERVICE_FILE_ERROR;
using QEL::Comm::Service::WM_SERVICE_UPLOAD_PROGRESS;
using QEL::Comm::Tcp::WM_TCP_CONN_CLOSE;
using QEL::Comm::Tcp::WM_TCP_CONN_FAIL;
using QEL::Win32::HWND;
using QEL::Win32::LPARAM;
using QEL::Win32::LRESULT;
using QEL::Win32::UINT;
using QEL::Win32::WPARAM;

struct CTransferNotice {
    UINT message = 0;
    WPARAM wParam = 0;
    std::uint64_t caseId = 0; // from the task, or the halves of 6891
    std::uint32_t dealt = 0;
    std::string guid;
};

// Relies on the service messages being numbered in one run from WM_SERVICE_FILE_ERROR to
// WM_SERVICE_DOWNLOAD_RESULT; the two progress messages inside it do not end a transfer.
inline bool IsOutcome(UINT m) {
    return m >= WM_SERVICE_FILE_ERROR && m <= WM_SERVICE_DOWNLOAD_RESULT && m != WM_SERVICE_UPLOAD_PROGRESS &&
           m != WM_SERVICE_DOWNLOAD_PROGRESS;
}

// The owner window on its own thread.
class CThreadOwner {
public:
    // Returns only once the window exists. The handle is not written again after that, which is
    // why Hwnd can read it without the lock.
    CThreadOwner() {
        m_thread = std::thread([this] { Run(); });
        std::unique_lock<std::mutex> guard(m_mutex);
        m_changed.wait(guard, [this] { return m_hwnd != nullptr; });
    }
    ~CThreadOwner() {
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_quit = true;
        }
        m_thread.join();
    }
    CThreadOwner(const CThreadOwner&) = delete;
    CThreadOwner& operator=(const CThreadOwner&) = delete;

    HWND Hwnd() const { return m_hwnd; }

    // Counts all notices since construction, including those that arrived before the call. To wait
    // for a second message of the same kind, pass count 2. Returns false when the limit runs out.
    bool WaitFor(UINT message, int count = 1, std::chrono::seconds limit = std::chrono::seconds(30)) {
        std::unique_lock<std::mutex> guard(m_mutex);
        return m_changed.wait_for(guard, limit, [&] { return CountLocked(message) >= count; });
    }
    int Count(UINT message) {
        std::lock_guard<std::mutex> guard(m_mutex);
        return CountLocked(message);
    }
    std::vector<CTransferNotice> Notices() {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_notices;
    }

private:
    // The caller must hold m_mutex.
    int CountLocked(UINT message) const {
        int n = 0;
        for (const CTransferNotice& notice : m_notices)
            n += notice.message == message ? 1 : 0;
        return n;
    }

    void Run() {
        QEL::Win32::CQueueMessageLoop loop;
        const HWND hwnd = QEL::Win32::CreateWindowHandle(
            loop, [this](HWND, UINT m, WPARAM w, LPARAM l) -> LRESULT { return Handle(m, w, l); });
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_hwnd = hwnd;
        }
        m_changed.notify_all();
        for (;;) {
            {
                // The lock ends before PumpFor, because Handle takes the same non-recursive mutex
                // while messages are being pumped. The quit flag is therefore seen after at most
                // about one 10 ms slice.
                std::lock_guard<std::mutex> guard(m_mutex);
                if (m_quit)
                    break;
            }
            loop.PumpFor(std::chrono::milliseconds(10));
        }
        QEL::Win32::DestroyWindow(hwnd);
    }

    LRESULT Handle(UINT m, WPARAM w, LPARAM l) {
        CTransferNotice notice{m, w, 0, 0, {}};
        if (m >= WM_SERVICE_FILE_ERROR && m <= WM_SERVICE_DOWNLOAD_RESULT && l != 0) {
            auto* client = reinterpret_cast<CServiceClient*>(l);
            CServiceTask* task = client->GetTask();
            // Everything is copied out of the task before Release below, since the task may be
            // gone afterwards.
            notice.caseId = task->GetCaseId();
            notice.dealt = client->GetDealtLength();
            notice.guid = task->GetGuid();
            if (IsOutcome(m))
                task->Release(); // handled: the transfer may go
        } else if (m == WM_TCP_CONN_FAIL) {
            // The case id arrives in two halves, the high one in l: l = 1 and w = 5 give
            // 4294967301.
            notice.caseId = (static_cast<std::uint64_t>(l) << 32) | (w & 0xFFFFFFFFu);
        } else if (m == WM_TCP_CONN_CLOSE && l != 0) {
            reinterpret_cast<QEL::Comm::Tcp::CTcpClient*>(l)->Release(); // handed back after the close
        }
        {
            // Recorded after the release, so a test woken by an outcome notice knows that the
            // owner has already let the transfer go.
            std::lock_guard<std::mutex> guard(m_mutex);
            m_notices.push_back(notice);
        }
        m_changed.notify_all();
        return 0;
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    HWND m_hwnd = nullptr;
    bool m_quit = false;
    std::vector<CTransferNotice> m_notices;
    std::thread m_thread;
};

} // namespace QEL::Cloud::Test
