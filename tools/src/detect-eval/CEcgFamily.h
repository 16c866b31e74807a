#pragma once
// detect-eval ecg: EcgDetect fed as the R-wave, ECG event, HRV, PTT and ST
// passes feed it - the selected ECG channel through its filter chain, read
// by the data-supply callback with the pass's pre-roll, the pulse channel
// (12) raw and told at its real rate, the arrays handed back between the
// passes - against the night's beats.csv, its cardiac events and st.csv.
// Rows rpeak (within 50 ms), sbeat, vbeat, tachycardia, bradycardia, pause,
// wide, narrow; then "hrv S", "ptt S" and "st S" (shares of blocks as the
// tool's help describes).

#include "tools/src/detect-eval/CReportTable.h"
#include "tools/src/detect-eval/EvalContext.h"

#include <filesystem>
#include <string>

namespace QEL::Tools::DetectEval {

struct EcgEvalOptions {
    // The night's folder, for beats.csv and st.csv.
    std::filesystem::path folder;
    // Where to write the NN series the library used; empty: nowhere.
    std::filesystem::path nnOut;
    // Where to write each beat found with its label and the truth's; empty: nowhere.
    std::filesystem::path beatsOut;
};

class CEcgFamily {
public:
    static int Run(EvalContext& context, const EcgEvalOptions& options, FamilyReport& report,
                   std::string& error);
};

} // namespace QEL::Tools::DetectEval
