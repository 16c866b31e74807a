#pragma once
// analysis-cli delete-case --root OUT --guid GUID
// Deletes a case as the case dialog does after its question was answered
// with OK: system row, record folder, cloud transfer rows; nothing at all
// for a malformed GUID or a record folder outside its data root.

#include "tools/src/analysis-cli/CCliArguments.h"

#include <string>

namespace QEL::Tools::AnalysisCli {

class CDeleteCaseCommand {
public:
    static const char* Usage();
    static const std::set<std::string>& Options();
    // 0 deleted, 1 refused or failed (the reason in `error`), 2 usage.
    static int Run(const CliArguments& args, std::string& output, std::string& error);
};

} // namespace QEL::Tools::AnalysisCli
