#pragma once
// make-study OUT: one record folder as the suite lays it out, with the night in
// OUT/PC_RawData, the personal database OUT/PersonalDB and the analysis
// "Default" (OUT/Default/SingleAnalysis) holding the model's channel table
// fitted to the recording and the night's truth as its scoring.

#include "tools/src/make-study/MakeStudyOptions.h"

#include <string>

namespace QEL::Tools::MakeStudy {

class CRecordFolderMode {
public:
    // 1 when written; `report` holds record=, recording=, personaldb=,
    // analysisdb=, events= and epochs=; `error` says why not.
    static int Run(const MakeStudyOptions& options, std::string& report, std::string& error);
};

} // namespace QEL::Tools::MakeStudy
