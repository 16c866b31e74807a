#pragma once
// The cloud interface as the client's worker calls it: one table of
// functions. `CloudLinkApi::Library()` fills it with the cloud library's
// functions; tests put their own in its place. An empty entry is a call the
// table cannot make (see the worker for what it answers then).

#include "cloudlink/CloudLink.h"
#include "suitecommon/suitecommon_export.h"

#include <cstdint>
#include <functional>

namespace QEL::Cloud {

// What a file-service or transport event says about its transfer.
struct TransferEventParty {
    // The transfer task to release once the event is handled (null: none).
    void* task = nullptr;
    std::uint64_t caseId = 0;
    int total = 0;
    int dealt = 0;
};

struct CloudLinkApi {
    using Handle = void*;
    using SYSTEMTIME = QEL::Win32::SYSTEMTIME;
    using HWND = QEL::Win32::HWND;

    std::function<Handle()> createHandle;
    std::function<void(Handle)> releaseHandle;
    // Base address, CA file, file server... of a new handle; may be empty.
    std::function<void(Handle)> configure;

    std::function<int(Handle, const wchar_t*, const wchar_t*, _CloudUser*)> login;
    std::function<int(Handle)> logout;
    std::function<int(Handle, const wchar_t*, const wchar_t*)> changePassword;
    std::function<int(Handle, _CloudOrganization*&, unsigned int&)> getSubOrgList;
    std::function<int(Handle, SYSTEMTIME*, SYSTEMTIME*, const _CloudPatientFile*&, unsigned int&)>
        getPatientFileList;
    std::function<int(Handle, _CloudPatientFile*)> preUploadFile;
    std::function<int(Handle, const _CloudPatient*)> changePatientInfo;
    std::function<int(Handle, std::uint64_t)> cancelUploadFile;
    std::function<int(Handle, std::uint64_t)> cancelDownloadFile;
    std::function<int(Handle, std::uint64_t)> deleteUploadFile;
    std::function<int(Handle, std::uint64_t, const wchar_t*, HWND)> uploadReport;
    std::function<int(Handle, std::uint64_t, const wchar_t*, HWND)> downloadReport;
    // (handle, case id, serial, GUID, size, local path, owner window): queues
    // the archive transfer, which reports to the owner window.
    using Transfer = std::function<int(Handle, std::uint64_t, const wchar_t*, const wchar_t*, std::uint32_t,
                                       const wchar_t*, HWND)>;
    Transfer uploadFile;
    Transfer downloadFile;

    // The transfer of a file-service or transport event (message, wParam,
    // lParam); false when the event's sender is no file-service client.
    std::function<bool(QEL::Win32::UINT, QEL::Win32::WPARAM, QEL::Win32::LPARAM, TransferEventParty&)>
        describeEvent;
    // Gives up the client's reference of a transfer task.
    std::function<void(void*)> releaseTask;

    // The cloud library's functions.
    SUITECOMMON_EXPORT static CloudLinkApi Library();
};

} // namespace QEL::Cloud
