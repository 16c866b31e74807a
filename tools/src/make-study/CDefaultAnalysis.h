#pragma once
// The analysis "Default" that a finished recording leaves in its record
// folder: the folder with its database of the recorder's model, the channel
// table fitted to the recording, its row in the analysis list and the case
// marked as analysed in both databases. Range, stages and trends are left to
// the review program, which prepares them when it opens "Default".

#include "studystore/entity/Patient.h"

#include <filesystem>
#include <string>

namespace QEL::Tools::MakeStudy {

class CDefaultAnalysis {
public:
    static constexpr const char* kName = "Default";

    // 1 when written; `error` says why not.
    static int Write(const std::filesystem::path& sysDb, const std::filesystem::path& record,
                     const std::filesystem::path& recording, const VY7::Entity::Patient& patient,
                     unsigned deviceType, int seconds, std::string& error);
};

} // namespace QEL::Tools::MakeStudy
