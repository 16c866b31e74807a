/*
 * Runs one packing or unpacking call on a worker thread and carries its outcome back to the
 * message loop. Start launches the thread, the compressor reports to the job's hidden window, and
 * OnMessage joins the thread and posts the result to the owner. End is the other way out: it takes
 * the window away, stops the compressor and joins, after which nothing is reported. The finished
 * flag is touched only on the caller's side and not by the worker.
 */
#include "suitecommon/cloud/CQELCompressWnd.h"

#include "platform/win32/WindowFunctions.h"

#include <system_error>

namespace fs = std::filesystem;
using namespace QEL::Win32;

namespace QEL::Comm {

namespace {
// Ids are not reused from job to job, so a queued finished message can't be taken for one of a
// later job.
std::atomic<int> nextJobId{1};
}

CQELCompressWnd::CQELCompressWnd(CIMessageLoop& loop, Operation operation, std::vector<fs::path> paths,
                                 fs::path target, const _CloudPatientFile& file, HWND owner,
                                 fs::path sevenZip)
    : m_id(nextJobId++), m_operation(operation), m_paths(std::move(paths)), m_target(std::move(target)),
      m_file(file), m_owner(owner), m_compress(sevenZip) {
    m_hwnd = CreateWindowHandle(
        loop, [this](HWND, UINT message, WPARAM wParam, LPARAM) { return OnMessage(message, wParam); });
}

CQELCompressWnd::~CQELCompressWnd() {
    End();
}

bool CQELCompressWnd::Start() {
    if (IsStarted() || m_hwnd == nullptr)
        return false;
    // The handle is captured by value because End clears m_hwnd while the worker may still be
    // running.
    m_worker = std::thread([this, hwnd = m_hwnd] { Run(hwnd); });
    return true;
}

void CQELCompressWnd::Run(HWND hwnd) {
    const int kind = (m_operation == Operation::PackRecord || m_operation == Operation::UnpackRecord) ? 0 : 1;
    switch (m_operation) {
        case Operation::PackRecord:
        case Operation::PackReport:
            m_compress.Compress(static_cast<int>(m_paths.size()), m_paths, m_target, kind, hwnd);
            break;
        case Operation::UnpackRecord:
            // The roles of target and first path swap between the two unpackings: here the target
            // is the archive and the path the folder, for a report it is the reverse.
            m_compress.Decompress(m_target, m_paths.empty() ? fs::path() : m_paths.front(), kind, hwnd);
            break;
        case Operation::UnpackReport:
            m_compress.Decompress(m_paths.empty() ? fs::path() : m_paths.front(), m_target, kind, hwnd);
            break;
    }
}

void CQELCompressWnd::End() {
    // Without its window the compressor kills the program at its next poll
    // even when the end request came before the program started.
    DestroyWindow(m_hwnd);
    m_hwnd = nullptr;
    if (m_worker.joinable()) {
        // Read before the join, because only a job that had not reported yet may lose its archive;
        // a finished one keeps it.
        const bool wasRunning = !m_finished;
        m_compress.EndCompress();
        m_worker.join();
        // The finished message may still be queued: the job no longer reports.
        m_finished = true;
        if (wasRunning && IsPacking()) {
            std::error_code error;
            fs::remove(m_target, error);
        }
    }
}

LRESULT CQELCompressWnd::OnMessage(UINT message, WPARAM wParam) {
    if ((message != QEL::Util::WM_COMPRESS_FINISHED && message != QEL::Util::WM_DECOMPRESS_FINISHED) ||
        m_finished)
        return 0;
    if (m_worker.joinable())
        m_worker.join();
    m_finished = true;
    m_succeeded = wParam == 1;
    // Posted, not sent: the owner may destroy this job in its handler, which must not happen while
    // OnMessage is still on the stack.
    PostMessage(m_owner, WM_CLOUD_JOB_FINISHED, m_succeeded ? 0 : 1, m_id);
    return 0;
}

} // namespace QEL::Comm
