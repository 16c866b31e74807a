#pragma once
// One upload or download of a recording to or from the cloud service: a row
// of "UploadPatientFile" or "DownloadPatientFile" (system database).

#include <cstdint>
#include <string>

namespace QEL::VY7::DAL {

struct _CloudUpAndDownRecord {
    // The patient's id on the server.
    std::int64_t patient_id = 0;
    // The cloud user's id.
    std::int64_t user_id = 0;
    // The recording's GUID text without braces (36 characters); rows of
    // earlier versions hold it in braces as "PatientBasicInfo" does.
    std::string guid;
    // Given by the server to an uploaded recording; 0 before.
    std::uint64_t case_id = 0;
    std::string sub_user;
    std::string sub_org;
    std::string sup_user;
    std::string sup_org;
    // Archive size in bytes.
    std::uint32_t size = 0;
    // Display name of the transfer.
    std::string name;
    // Step of the transfer (see CCloudPatientFileDao).
    std::int32_t state = 0;
    // "%Y-%m-%d %H:%M:%S" of the last state change; empty before the first.
    std::string endTime;
    // Date-time text stored when a report arrives or leaves.
    std::string report_time;
};

} // namespace QEL::VY7::DAL
