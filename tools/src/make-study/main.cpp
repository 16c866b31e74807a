// make-study: the study fixture of the review program's tests and demos.
// One mode per source file (CDataRootMode for --root OUT, CRecordFolderMode for OUT, CScriptedMode for OUT
// with content options); the command line is
// parsed once for all of them (CMakeStudyArguments).
// Exit codes: 0 done, 1 the study could not be written, 2 usage.

#include "tools/src/make-study/CCloudCase.h"
#include "tools/src/make-study/CDataRootMode.h"
#include "tools/src/make-study/CMakeStudyArguments.h"
#include "tools/src/make-study/CRecordFolderMode.h"
#include "tools/src/make-study/CScriptedMode.h"

#include <cstdio>
#include <string>

using namespace QEL::Tools::MakeStudy;

int main(int argc, char** argv) {
    MakeStudyOptions options;
    std::string error;
    switch (CMakeStudyArguments::Parse(argc, argv, options, error)) {
        case CMakeStudyArguments::Result::Help:
            std::fputs(CMakeStudyArguments::UsageText(), stdout);
            return 0;
        case CMakeStudyArguments::Result::Usage:
            std::fprintf(stderr, "make-study: %s\n%s", error.c_str(), CMakeStudyArguments::UsageText());
            return 2;
        case CMakeStudyArguments::Result::Run:
            break;
    }
    std::string report;
    int done = 0;
    switch (options.mode) {
        case Mode::DataRoot:
            done = CDataRootMode::Run(options, report, error);
            break;
        case Mode::RecordFolder:
            done = CRecordFolderMode::Run(options, report, error);
            break;
        case Mode::ScriptedStudy:
            done = CScriptedMode::Run(options, report, error);
            break;
    }
    if (done && options.mode != Mode::DataRoot && CCloudCase::IsAsked(options))
        done = CCloudCase::Apply(options, report, error);
    if (!done) {
        std::fprintf(stderr, "make-study: %s\n", error.c_str());
        return 1;
    }
    std::fputs(report.c_str(), stdout);
    return 0;
}
