/*
 * Binds the cloud library's global functions into a function table, and reads transfer details out
 * of the transports' window messages. A message goes through DescribeEvent, which picks the sender
 * type that lParam stands for, and then through Describe, which copies the task, case id and byte
 * counts. The task pointer given out there is the one to hand to releaseTask once the event has
 * been handled.
 */
#include "suitecommon/cloud/CloudLinkApi.h"

#include "suitecommon/cloud/CCloudLinkClient.h"

#include "comm/devproto/service/CServiceClient.h"
#include "comm/devproto/service/ServiceMessages.h"
#include "comm/devproto/vtlt/VtltMessages.h"
#include "comm/tcplink/CTcpClient.h"
#include "comm/tcplink/TcpMessages.h"

namespace QEL::Cloud {

namespace {

using QEL::Comm::Service::CServiceClient;
using QEL::Comm::Service::CServiceTask;
using namespace QEL::Win32;

// The client's event numbers are the transports' own.
static_assert(QEL::Cloud::WM_SERVICE_FILE_ERROR == QEL::Comm::Service::WM_SERVICE_FILE_ERROR);
static_assert(QEL::Cloud::WM_SERVICE_DOWNLOAD_RESULT == QEL::Comm::Service::WM_SERVICE_DOWNLOAD_RESULT);
static_assert(QEL::Cloud::WM_TCP_ERROR == QEL::Comm::Tcp::WM_TCP_ERROR);
static_assert(QEL::Cloud::WM_TCP_CONN_FAIL == QEL::Comm::Tcp::WM_TCP_CONN_FAIL);
static_assert(QEL::Cloud::WM_VTLT_MSG_CHECK_FAIL == QEL::Comm::Vtlt::WM_VTLT_MSG_CHECK_FAIL);

// A null client, which is also what a failed dynamic_cast gives, returns false and leaves `out`
// untouched. A client without a task still counts as described, with a null task and case id 0, so
// a caller must not take true to mean that there is a task to release.
bool Describe(const CServiceClient* client, TransferEventParty& out) {
    if (client == nullptr)
        return false;
    CServiceTask* task = client->GetTask();
    out.task = task;
    out.caseId = task != nullptr ? task->GetCaseId() : 0;
    out.total = static_cast<int>(client->GetTotalLength());
    out.dealt = static_cast<int>(client->GetDealtLength());
    return true;
}

bool DescribeEvent(UINT message, WPARAM, LPARAM lParam, TransferEventParty& out) {
    namespace S = QEL::Comm::Service;
    namespace T = QEL::Comm::Tcp;
    switch (message) {
        // For these messages lParam is read as a CServiceClient pointer directly. A
        // reinterpret_cast adjusts nothing, so the sender must have passed exactly that pointer
        // type and not one to a base class.
        case S::WM_SERVICE_FILE_ERROR:
        case S::WM_SERVICE_SERVER_MSG_ERROR:
        case S::WM_SERVICE_SERVER_FAIL:
        case S::WM_SERVICE_VERIFY_FILE_FAIL:
        case S::WM_SERVICE_SERVER_CHECK_FILE_FAIL:
        case S::WM_SERVICE_UPLOAD_PROGRESS:
        case S::WM_SERVICE_UPLOAD_RESULT:
        case S::WM_SERVICE_DOWNLOAD_PROGRESS:
        case S::WM_SERVICE_DOWNLOAD_RESULT:
            return Describe(reinterpret_cast<CServiceClient*>(lParam), out);
        case T::WM_TCP_TIMEOUT:
        case T::WM_TCP_CONN_CLOSE:
            // Other transport clients (devices, ventilators) are not ours.
            return Describe(dynamic_cast<CServiceClient*>(reinterpret_cast<T::CTcpClient*>(lParam)), out);
        // lParam is first restored to the interface type it was sent as, because dynamic_cast
        // needs a valid pointer of the real static type to find the CServiceClient behind it.
        case QEL::Comm::Vtlt::WM_VTLT_MSG_CHECK_FAIL:
            return Describe(
                dynamic_cast<CServiceClient*>(reinterpret_cast<QEL::Comm::Vtlt::CIVtltClient*>(lParam)), out);
        default:
            return false;
    }
}

} // namespace

// Fills each entry but `configure`, which stays empty. Calling an empty std::function throws, so
// test that entry before use.
CloudLinkApi CloudLinkApi::Library() {
    CloudLinkApi api;
    api.createHandle = &::CreateCloudHandle;
    api.releaseHandle = &::ReleaseCloudHandle;
    api.login = &::Login;
    api.logout = &::Logout;
    api.changePassword = &::ChangePassword;
    api.getSubOrgList = &::GetSubOrgList;
    api.getPatientFileList = &::GetPatientFileList;
    api.preUploadFile = &::PreUploadFile;
    api.changePatientInfo = &::ChangePatientInfo;
    api.cancelUploadFile = &::CancelUploadFile;
    api.cancelDownloadFile = &::CancelDownloadFile;
    api.deleteUploadFile = &::DeleteUploadFile;
    api.uploadReport = &::UploadReport;
    api.downloadReport = &::DownloadReport;
    api.uploadFile = &::UploadFile;
    api.downloadFile = &::DownloadFile;
    api.describeEvent = &DescribeEvent;
    // The void pointer must come from a CServiceTask pointer, as Describe stores it; the cast back
    // is exact only for that type.
    api.releaseTask = [](void* task) {
        if (task != nullptr)
            static_cast<CServiceTask*>(task)->Release();
    };
    return api;
}

} // namespace QEL::Cloud
