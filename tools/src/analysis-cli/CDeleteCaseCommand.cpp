#include "tools/src/analysis-cli/CDeleteCaseCommand.h"

#include "tools/src/make-study/CStudyRoot.h"

#include "analysis/shell/CCaseDeletion.h"
#include "platform/log/CQelLog.h"
#include "studystore/sqlite/SQLiteDatabase.h"

#include <filesystem>

namespace QEL::Tools::AnalysisCli {

namespace fs = std::filesystem;
using VY7::Analysis::CCaseDeletion;

const char* CDeleteCaseCommand::Usage() {
    return "  delete-case --root OUT --guid GUID\n"
           "      deletes a case: its system row, record folder and cloud transfer rows; refuses a\n"
           "      malformed GUID, a record folder outside its data root or a night being recorded,\n"
           "      and a case that cannot go whole (every file and row kept); prints deleted=GUID;\n"
           "      first finishes or puts back what a stopped deletion left; exit 1 with the files\n"
           "      named when the case is gone from the list but files of it could not be removed;\n"
           "      logs to the data root's Analysis.log (or this user's own beside it)\n";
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
    const VY7::Common::CAppPath appPath = MakeStudy::CStudyRoot::AppPathOf(args.Get("root"));
    const fs::path sysDb = appPath.GetSysDBPath();
    // A FIFO, folder or link in the database's place is named with what it is.
    if (const std::string why = Kompex::SQLiteDatabase::WhyNotPlainFiles(sysDb); !why.empty()) {
        error = "refused: " + why + "; nothing deleted";
        return 1;
    }
    std::error_code code;
    if (!fs::is_regular_file(sysDb, code)) {
        error = "no system database in " + args.Get("root");
        return 1;
    }
    // The deletion logs where the review program's does (a second user who
    // cannot write that log gets a file of its own): the terminal gets this
    // command's own words only. Without any log file it keeps no log.
    Log::CQelLog::SetupProgramOrSilence(Log::ProgramLog::Analysis, appPath.GetLogDir());
    std::string reason;
    const CCaseDeletion::Result result = CCaseDeletion::Delete(sysDb, args.Get("guid"), reason);
    if (result != CCaseDeletion::Result::Deleted) {
        const bool failed =
            result == CCaseDeletion::Result::Failed || result == CCaseDeletion::Result::Unfinished;
        error = std::string(failed ? "failed: " : "refused: ") + reason;
        return 1;
    }
    output = "deleted=" + args.Get("guid") + "\n";
    return 0;
}

} // namespace QEL::Tools::AnalysisCli
