#pragma once
// One packing or unpacking job of the transfer orchestrator: a hidden message
// sink on the orchestrator's loop and one worker thread that runs one
// `CCompress` call (packing through 7-Zip, unpacking in process). When the call
// ends the job posts WM_CLOUD_JOB_FINISHED to its owner (wParam 0 success, 1
// failure; lParam the job's id).
//
// The job owns a copy of its case record. Destroying a job whose worker runs
// stops the packing or unpacking, waits for the worker and removes a partial
// archive of a packing job (a stopped unpacking leaves nothing itself).

#include "cloudlink/CloudLink.h"
#include "foundation/utility/CCompress.h"
#include "platform/win32/CIMessageLoop.h"
#include "platform/win32/Win32Types.h"
#include "suitecommon/suitecommon_export.h"

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace QEL::Comm {

inline constexpr QEL::Win32::UINT WM_CLOUD_JOB_FINISHED = 0xA82;

class SUITECOMMON_EXPORT CQELCompressWnd {
public:
    enum class Operation { PackRecord, UnpackRecord, PackReport, UnpackReport };

    CQELCompressWnd(QEL::Win32::CIMessageLoop& loop, Operation operation,
                    std::vector<std::filesystem::path> paths, std::filesystem::path target,
                    const _CloudPatientFile& file, QEL::Win32::HWND owner,
                    std::filesystem::path sevenZip = {});
    ~CQELCompressWnd();
    CQELCompressWnd(const CQELCompressWnd&) = delete;
    CQELCompressWnd& operator=(const CQELCompressWnd&) = delete;

    // Starts the worker once; false when it ran already or cannot start.
    bool Start();
    bool IsStarted() const { return m_worker.joinable() || m_finished; }
    // Started and not yet reported.
    bool IsRunning() const { return m_worker.joinable() && !m_finished; }
    // Stops the packing or unpacking and waits for the worker; the job reports
    // nothing from then on.
    void End();

    int GetId() const { return m_id; }
    Operation GetOperation() const { return m_operation; }
    const std::vector<std::filesystem::path>& GetPaths() const { return m_paths; }
    const std::filesystem::path& GetTarget() const { return m_target; }
    // The GUID of the job's case, without braces.
    std::string GetGuid() const { return m_file.guid; }
    _CloudPatientFile& GetFile() { return m_file; }
    // Why a packing or unpacking failed (CCompress::GetRefusal); empty when
    // it did not. Read once the job reported.
    const std::string& GetRefusal() const { return m_compress.GetRefusal(); }
    bool IsPacking() const {
        return m_operation == Operation::PackRecord || m_operation == Operation::PackReport;
    }

private:
    QEL::Win32::LRESULT OnMessage(QEL::Win32::UINT message, QEL::Win32::WPARAM wParam);
    void Run(QEL::Win32::HWND hwnd);

    const int m_id;
    const Operation m_operation;
    const std::vector<std::filesystem::path> m_paths;
    const std::filesystem::path m_target;
    _CloudPatientFile m_file;
    const QEL::Win32::HWND m_owner;
    QEL::Util::CCompress m_compress;
    QEL::Win32::HWND m_hwnd = nullptr;
    std::thread m_worker;
    bool m_finished = false;
    bool m_succeeded = false;
};

} // namespace QEL::Comm
