#pragma once
// analysis-cli workspace-save|workspace-load|workspace-delete --root OUT
// --case GUID --name NAME --workspace TEXT
// The workspaces of the open analysis's recorder model as the workspace
// dialogs use them: save the channel display settings under a new name
// (the refusal key on standard error, exit 1), apply a saved one to the
// analysis, delete one of the model's own (never the model's default).

#include "tools/src/analysis-cli/CCliArguments.h"

#include <set>
#include <string>

namespace QEL::Tools::AnalysisCli {

class CWorkspaceCommands {
public:
    static const char* Usage();
    static const std::set<std::string>& Options();
    // 0 done, 1 refused or failed, 2 usage.
    static int Save(const CliArguments& args, std::string& output, std::string& error);
    static int Load(const CliArguments& args, std::string& output, std::string& error);
    static int Delete(const CliArguments& args, std::string& output, std::string& error);
};

} // namespace QEL::Tools::AnalysisCli
