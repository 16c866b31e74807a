#pragma once
// make-study OUT --guid / --sysdb / a repeated --analysis: after the record
// folder is written, its patient row names the GUID and the records folder,
// the further analyses are copies of the first, and the patient is registered
// in a system database, as the cloud transfers expect a study to be found.

#include "tools/src/make-study/MakeStudyOptions.h"

#include <string>

namespace QEL::Tools::MakeStudy {

class CCloudCase {
public:
    // Whether the options ask for anything of this step.
    static bool IsAsked(const MakeStudyOptions& options);
    // 1 when done; appends guid=, analysis= per analysis and sysdb= to `report`.
    static int Apply(const MakeStudyOptions& options, std::string& report, std::string& error);
};

} // namespace QEL::Tools::MakeStudy
