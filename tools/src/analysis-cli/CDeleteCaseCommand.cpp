#include "tools/src/analysis-cli/CDeleteCaseCommand.h"

#include "tools/src/make-study/CStudyRoot.h"

#include "analysis/shell/CCaseDeletion.h"

#include <filesystem>

namespace QEL::Tools::AnalysisCli {

namespace fs = std::filesystem;
using VY7::Analysis::CCaseDeletion;

const char* CDeleteCaseCommand::Usage() {
    return "  delete-case --root OUT --guid GUID\n"
           "      deletes a case: its system row, record folder and cloud transfer rows; refuses a\n"
           "      malformed GUID, a record folder outside its data root or a night being recorded;\n"
           "      prints deleted=GUID\n";
}

const std::set<std::string>& CDeleteCaseCommand::Options() {
    static const std::set<std::string> options = {"root", "guid"};
    return options;
}

int CDeleteCaseCommand::Run(const CliArguments& args, std::string& output, std::string& error) {
    if (!args.Has("root") || !args.Has("guid") || !args.positional.empty()) {
        error = "delete-case takes --root OUT --guid GUID";
        return 2;
    }
    const fs::path sysDb = MakeStudy::CStudyRoot::AppPathOf(args.Get("root")).GetSysDBPath();
    std::error_code code;
    if (!fs::is_regular_file(sysDb, code)) {
        error = "no system database in " + args.Get("root");
        return 1;
    }
    std::string reason;
    const CCaseDeletion::Result result = CCaseDeletion::Delete(sysDb, args.Get("guid"), reason);
    if (result != CCaseDeletion::Result::Deleted) {
        error = std::string(result == CCaseDeletion::Result::Failed ? "failed: " : "refused: ") + reason;
        return 1;
    }
    output = "deleted=" + args.Get("guid") + "\n";
    return 0;
}

} // namespace QEL::Tools::AnalysisCli
