#pragma once
// The rule sheets' pages from the command line, through the same page
// models the sheets use:
//   rule-save --root OUT --case GUID --name NAME --page PAGE [FIELD=VALUE ...]
//       [--checked NAME,NAME]
//   baddata-add --root OUT --case GUID --name NAME --channel LABEL --upper N --lower N
//   baddata-delete --root OUT --case GUID --name NAME --channel LABEL
// A refused entry prints its message key on standard error and exits 1;
// nothing is written then.

#include "tools/src/analysis-cli/CCliArguments.h"

#include <string>

namespace QEL::Tools::AnalysisCli {

class CRuleCommands {
public:
    static const char* Usage();
    static const std::set<std::string>& RuleSaveOptions();
    static const std::set<std::string>& BadDataOptions();
    static int RuleSave(const CliArguments& args, std::string& output, std::string& error);
    static int BadDataAdd(const CliArguments& args, std::string& output, std::string& error);
    static int BadDataDelete(const CliArguments& args, std::string& output, std::string& error);
};

} // namespace QEL::Tools::AnalysisCli
