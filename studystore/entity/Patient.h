#pragma once
// One recording with its patient: a row of "PatientBasicInfo" (system
// database and the record folder's personal database). Texts are UTF-8.

#include "studystore/entity/StudyDateTime.h"

#include <cstdint>
#include <string>

namespace QEL::VY7::Entity {

struct Patient {
    // Not stored in the table; other parts of the suite fill it.
    std::int32_t Index = 0;
    std::string Name;
    // The recording's key: upper-case GUID text in braces.
    std::string GUID;
    // 1 male, 2 female.
    std::uint8_t Gender = 1;
    // 1 adult, 0 child.
    std::int32_t AdultMarker = 1;
    // Date part only.
    StudyDateTime Birth;
    // Years; 0 is stored as "not given" and reads back as -1.
    std::int32_t Age = 0;
    std::string PatientID;
    std::string NHS;
    std::string SD;
    std::string MedicalRecordNumber;
    // Not stored in the table; carried for other parts of the suite.
    std::string Department;
    std::string Diagnosis;
    std::string Phone;
    std::string Address;
    // Measures; -1 means not measured (0 and below are stored as not measured).
    float Height = -1.0f;
    float Weight = -1.0f;
    float BMI = -1.0f;
    float WaistLine = -1.0f;
    float NeckCircum = -1.0f;
    float HsDBP = -1.0f;
    float HsSBP = -1.0f;
    float WakeupDBP = -1.0f;
    float WakeupSBP = -1.0f;
    std::string Remark;
    std::string ProtocolName;
    std::string WatchKeeper;
    std::string DeviceModel;
    std::string DeviceNumber;
    // The data root that holds the record folder; the record folder itself is
    // FilePath / GUID.
    std::string FilePath;
    StudyDateTime StartTime;
    // When the recording entered the suite; the study lists filter on it.
    StudyDateTime DownloadTime;
    // Length of the recording in seconds.
    std::uint32_t Duration = 0;
    std::int32_t DataSource = 0;
    // 1 once the recording has at least one analysis.
    std::int32_t AnalysisStatus = 0;
    std::int32_t ReportStatus = 0;
    std::int32_t EDF = 0;
    std::int32_t VideoExist = 0;
};

} // namespace QEL::VY7::Entity
