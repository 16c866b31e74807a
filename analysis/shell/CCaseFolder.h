#pragma once
// Where a case lives: its record folder is the data root of its patient row
// (FilePath) followed by its GUID, and its recording lies in "PC_RawData" or
// "SD_RawData" of that folder by its data source. A path is only built from
// a GUID of the form "{8-4-4-4-12 hexadecimal digits}" and an absolute data
// root, so a crafted row cannot point outside its data root.

#include "analysis/shell/analysisshell_export.h"

#include "studystore/entity/Patient.h"

#include <filesystem>
#include <string_view>

namespace QEL::VY7::Analysis {

class ANALYSISSHELL_EXPORT CCaseFolder {
public:
    // True for "{" + 36 hexadecimal digits and hyphens + "}".
    static bool IsValidGuid(std::string_view guid);
    // FilePath / GUID; empty when the GUID is not valid or FilePath is not absolute.
    static std::filesystem::path RecordFolder(const Entity::Patient& patient);
    // The recording folder of the case; empty as above.
    static std::filesystem::path RecordingFolder(const Entity::Patient& patient);
};

} // namespace QEL::VY7::Analysis
