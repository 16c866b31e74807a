#pragma once
// make-study --root OUT: a complete data root with the system database and one
// record folder per case, each holding its personal database and a synthetic
// night in the folder its data source names.

#include "tools/src/make-study/MakeStudyOptions.h"

#include <string>

namespace QEL::Tools::MakeStudy {

class CDataRootMode {
public:
    // 1 when the root is written; `report` holds the lines to print (root=,
    // sysdb=, then guid=, record=, personaldb=, recording= and with
    // --default-analysis analysisdb= per case); `error` says why not.
    static int Run(const MakeStudyOptions& options, std::string& report, std::string& error);
};

} // namespace QEL::Tools::MakeStudy
