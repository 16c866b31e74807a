/*
 * Runs the new-analysis name check on one NAME and turns its verdict into output and an exit code.
 * Without a case only the text of the name is checked. With --root and --case a session on the
 * data root finds the case first, and the check also gets that case's record folder.
 */
#include "tools/src/analysis-cli/CCheckNameCommand.h"

#include "tools/src/analysis-cli/CCaseSession.h"

#include "analysis/shell/CAnalysisNameCheck.h"
#include "analysis/shell/CCaseFolder.h"

namespace QEL::Tools::AnalysisCli {

using namespace VY7::Analysis;

const char* CCheckNameCommand::Usage() {
    return "  check-name NAME [--root OUT --case GUID]\n"
           "      the new-analysis name check: prints the accepted name and exits 0, or prints the\n"
           "      message key of the refusal and exits 1; with a case its analyses' names are taken\n";
}

const std::set<std::string>& CCheckNameCommand::Options() {
    static const std::set<std::string> options = {"root", "case"};
    return options;
}

int CCheckNameCommand::Run(const CliArguments& args, std::string& output, std::string& error) {
    // The two options stand or fall together: unequal presence means just one was given, and
    // neither is of use alone.
    if (args.positional.size() != 1 || args.Has("root") != args.Has("case")) {
        error = "check-name takes NAME, optionally with --root OUT --case GUID";
        return 2;
    }
    const std::string& name = args.positional[0];
    CAnalysisNameCheck::Result result;
    if (args.Has("root")) {
        CCaseSession session(args.Get("root"));
        if (!session.IsValid(error))
            return 1;
        const std::optional<VY7::Entity::Patient> chosen = session.ChooseCase(args.Get("case"), error);
        if (!chosen)
            return 1;
        result = CAnalysisNameCheck::Check(name, CCaseFolder::RecordFolder(session.AppPath(), *chosen));
    } else {
        result = CAnalysisNameCheck::CheckText(name);
    }
    // The prefix tells a refused name from a session or case failure, which also exits 1.
    if (result.refusal) {
        error = "refused: " + result.refusal->textKey;
        return 1;
    }
    output = result.name + "\n";
    return 0;
}

} // namespace QEL::Tools::AnalysisCli
