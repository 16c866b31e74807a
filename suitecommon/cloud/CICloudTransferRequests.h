#pragma once
// What the transfer orchestrator asks of the cloud client: the requests that
// start or stop a transfer on the client's worker thread. The cloud client
// implements it; tests put a fake in its place.

#include "cloudlink/CloudLink.h"

#include <cstdint>
#include <filesystem>

namespace QEL::Comm {

class CICloudTransferRequests {
public:
    virtual ~CICloudTransferRequests() = default;

    // Registers the case first when its caseId is 0, then sends the archive.
    virtual void UploadFile(const std::filesystem::path& archive, const _CloudPatientFile& file) = 0;
    // Fetches the case's archive into `archive` (resumes from its length).
    virtual void DownloadFile(const std::filesystem::path& archive, const _CloudPatientFile& file) = 0;
    // cancel 0 stops the local transfer only; non-zero also cancels the case.
    virtual void CancelTransfer(std::uint64_t caseId, int cancel) = 0;
    virtual void CancelDownload(std::uint64_t caseId) = 0;
    virtual void UploadReport(std::uint64_t caseId, const std::filesystem::path& archive) = 0;
    virtual void DownloadReport(std::uint64_t caseId, const std::filesystem::path& archive) = 0;
};

} // namespace QEL::Comm
