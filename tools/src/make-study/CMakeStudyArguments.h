#pragma once
// The command line of make-study, shared by all of its modes: one parser, one
// usage text. A mode's own options are refused in the other modes.

#include "tools/src/make-study/MakeStudyOptions.h"

#include <string>

namespace QEL::Tools::MakeStudy {

class CMakeStudyArguments {
public:
    enum class Result { Run, Help, Usage };

    // Fills `options`; Usage with a reason in `error` for a wrong command line.
    static Result Parse(int argc, char** argv, MakeStudyOptions& options, std::string& error);
    static const char* UsageText();
};

} // namespace QEL::Tools::MakeStudy
