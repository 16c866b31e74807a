/*
 * Turns a transfer request into a file-service task with its own TCP manager and sets it
 * connecting. The starter fills in the task first, then the connection parameter, and hands the
 * task back only once the manager has accepted it. Each early return destroys the half-built task,
 * whose destructor ends the manager. The drop of the last reference comes back through Deallocate,
 * which passes it on at most once.
 */
#include "cloudlink/internal/CCloudTask.h"

#include "cloudlink/internal/CWideText.h"
#include "comm/devproto/CommTypes.h"
#include "comm/tcplink/CTcpCommParameter.h"

#include <utility>
#include <vector>

namespace QEL::Cloud {

using QEL::Comm::Service::CServiceTask;
using QEL::Comm::Tcp::CTcpCommParameter;

CCloudTask::CCloudTask(std::function<void()> released) : m_released(std::move(released)) {}

CCloudTask::~CCloudTask() {
    // Runs in the destructor body, while the callback and the flag still exist, in case the exit
    // itself drops the last reference.
    m_manager.Exit();
}

bool CCloudTask::Start(CTcpCommParameter& parameter) {
    parameter.SetUserData(this);
    return m_manager.Init(&parameter) == 1;
}

void CCloudTask::Stop() {
    m_manager.Exit();
}

void CCloudTask::Deallocate() {
    // The task is deleted by the map's teardown, never here: the client that
    // carries it may still be running on the worker thread.
    if (!m_deallocated.exchange(true) && m_released) {
        m_released();
    }
}

std::unique_ptr<CITransfer> CCloudTransferStarter::Start(const CTransferRequest& request,
                                                         std::function<void()> released) {
    auto task = std::make_unique<CCloudTask>(std::move(released));
    task->SetKind(request.kind == CTransferRequest::Download ? CServiceTask::kDownload
                                                             : CServiceTask::kUpload);
    task->SetDoctorId(request.doctorId);
    task->SetCaseId(request.caseId);
    task->SetTotalLength(request.size);
    task->SetGuid(request.guid.c_str());

    std::vector<wchar_t> wide(CServiceTask::kPathChars);
    // The buffer is shared with the path below, so the serial is held to its own smaller field
    // size here.
    CWideText::CopyTo(wide.data(), CServiceTask::kSerialChars, request.serial);
    task->SetSerial(wide.data());
    std::string local = request.path;
    if (request.kind == CTransferRequest::Download) {
        task->SetFinishedPath(request.path);
        // The suffix adds five characters, so a download can fail the whole-fit check below where
        // an upload of the same path passes.
        local += kPartialSuffix;
    }
    CWideText::CopyTo(wide.data(), wide.size(), local);
    task->SetLocalPath(wide.data());
    // A path that does not fit whole would put the file somewhere else.
    if (task->GetLocalPathUtf8() != local) {
        return nullptr;
    }

    CTcpCommParameter parameter;
    parameter.SetWnd(request.owner);
    parameter.SetProtocol(QEL::Comm::COMM_PROTOCOL_SERVICE);
    parameter.SetTimeout(kTimeoutMs);
    parameter.SetServer(0);
    if (parameter.SetAddress(request.host) == 0) {
        return nullptr;
    }
    parameter.SetPort(request.port);
    if (!task->Start(parameter)) {
        return nullptr;
    }
    return task;
}

} // namespace QEL::Cloud
