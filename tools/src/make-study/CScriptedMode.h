#pragma once
// make-study OUT with content options: one record folder that holds exactly
// the scripted content (stages, events, body positions, 1-Hz SpO2 and
// pressure, ventilator snapshots), or a synth-night output folder taken as it
// is (--from), written by the report tests' fixture.

#include "tools/src/make-study/MakeStudyOptions.h"

#include <string>

namespace QEL::Tools::MakeStudy {

class CScriptedMode {
public:
    // 1 when written; `report` holds record=, recording= (when there is one),
    // personaldb=, analysisdb=, events= and epochs=; `error` says why not.
    static int Run(const MakeStudyOptions& options, std::string& report, std::string& error);
};

} // namespace QEL::Tools::MakeStudy
