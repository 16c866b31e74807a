// analysis-cli: the headless driver of the review program's logic on study
// folders laid out by make-study. One source file per command; it grows with
// the review program.
// Exit codes: 0 done, 1 the command failed (reason on standard error), 2 usage.

#include "tools/src/analysis-cli/CAutoCommand.h"
#include "tools/src/analysis-cli/CCasesCommand.h"
#include "tools/src/analysis-cli/CCheckNameCommand.h"
#include "tools/src/analysis-cli/CContextCommand.h"
#include "tools/src/analysis-cli/CContextSplitCommand.h"
#include "tools/src/analysis-cli/CDeleteCaseCommand.h"
#include "tools/src/analysis-cli/CEditCommands.h"
#include "tools/src/analysis-cli/CLangCommand.h"
#include "tools/src/analysis-cli/CNewAnalysisCommand.h"
#include "tools/src/analysis-cli/COpenAnalysisCommand.h"
#include "tools/src/analysis-cli/CPageCommand.h"
#include "tools/src/analysis-cli/CPrepareCommand.h"
#include "tools/src/analysis-cli/CRuleCommands.h"
#include "tools/src/analysis-cli/CSqlCommand.h"
#include "tools/src/analysis-cli/CEventsTxtCommand.h"
#include "tools/src/analysis-cli/CTrendPicturesCommand.h"
#include "tools/src/analysis-cli/CPrintCommand.h"
#include "tools/src/analysis-cli/CWorkspaceCommands.h"
#include "tools/src/make-study/CStudyRoot.h"

#include "platform/log/CQelLog.h"
#include "suitecommon/CAppPath.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

using namespace QEL::Tools::AnalysisCli;

namespace {

// The leading std::string lets the chain mix Usage functions that return const char* with those
// that return std::string; two plain pointers could not be added.
std::string UsageText() {
    return std::string("usage: analysis-cli COMMAND [options]\n"
                       "\n"
                       "commands:\n") +
           CContextSplitCommand::Usage() + CLangCommand::Usage() + CSqlCommand::Usage() +
           CCasesCommand::Usage() + CContextCommand::Usage() + COpenAnalysisCommand::Usage() +
           CNewAnalysisCommand::Usage() + CCheckNameCommand::Usage() + CDeleteCaseCommand::Usage() +
           CPageCommand::Usage() + CPrepareCommand::Usage() + CEditCommands::Usage() + CAutoCommand::Usage() +
           CTrendPicturesCommand::Usage() + CEventsTxtCommand::Usage() + CRuleCommands::Usage() +
           CWorkspaceCommands::Usage() + CPrintCommand::Usage() +
           "\n"
           "OUT is a data root written by tools/make-study --root OUT.\n"
           "exit codes: 0 done, 1 the command failed, 2 usage\n";
}

// One row of the command table. Plain function pointers are enough because the commands are static
// methods without state, and the option sets are built only when the chosen command asks for them.
struct Command {
    const char* name;
    const std::set<std::string>& (*options)();
    int (*run)(const CliArguments&, std::string&, std::string&);
    // Options that take no value; null for none.
    const std::set<std::string>& (*flags)() = nullptr;
};

// Log lines go to the data root's Analysis.log, as the review program writes
// them (a user who cannot write it gets a file of its own beside it): the
// terminal gets the command's own words only. Where no log can be written
// none is kept. `auto` and `delete-case` set up and name their log themselves.
void LogWhereTheReviewProgramDoes(const std::string& command, const CliArguments& args) {
    namespace Log = QEL::Log;
    if (command == "auto" || command == "delete-case")
        return;
    std::filesystem::path folder;
    // --root wins over --suite when both are given. With neither, the folder stays empty and is
    // passed on like that.
    if (args.Has("root"))
        folder = QEL::Tools::MakeStudy::CStudyRoot::AppPathOf(args.Get("root")).GetLogDir();
    else if (args.Has("suite"))
        folder = QEL::VY7::Common::CAppPath().GetLogDir();
    Log::CQelLog::SetupProgramOrSilence(Log::ProgramLog::Analysis, folder);
}

} // namespace

// Looks up argv[1] in the table, parses the remaining arguments, runs the command and turns its
// result into an exit code. Result 0 prints the output on stdout and 1 prints the reason on
// stderr; anything else prints the reason with the usage text and exits with 2.
int main(int argc, char** argv) {
    // A row without a fourth entry has null flags, so each of its options takes a value. Commands
    // that accept the same options share one function, as the three workspace commands do. A new
    // command needs a row here and its Usage in UsageText.
    const Command commands[] = {
        {"context-split", &CContextSplitCommand::Options, &CContextSplitCommand::Run},
        {"lang", &CLangCommand::Options, &CLangCommand::Run},
        {"sql", &CSqlCommand::Options, &CSqlCommand::Run},
        {"cases", &CCasesCommand::Options, &CCasesCommand::Run},
        {"context", &CContextCommand::Options, &CContextCommand::Run},
        {"open-analysis", &COpenAnalysisCommand::Options, &COpenAnalysisCommand::Run},
        {"new-analysis", &CNewAnalysisCommand::Options, &CNewAnalysisCommand::Run},
        {"check-name", &CCheckNameCommand::Options, &CCheckNameCommand::Run},
        {"delete-case", &CDeleteCaseCommand::Options, &CDeleteCaseCommand::Run},
        {"page", &CPageCommand::Options, &CPageCommand::Run, &CPageCommand::Flags},
        {"prepare", &CPrepareCommand::Options, &CPrepareCommand::Run},
        {"score", &CEditCommands::ScoreOptions, &CEditCommands::Score},
        {"add-event", &CEditCommands::AddEventOptions, &CEditCommands::AddEvent},
        {"marker", &CEditCommands::MarkerOptions, &CEditCommands::Marker},
        {"set-property", &CEditCommands::SetPropertyOptions, &CEditCommands::SetProperty},
        {"auto", &CAutoCommand::AutoOptions, &CAutoCommand::Auto, &CAutoCommand::AutoFlags},
        {"range", &CAutoCommand::RangeOptions, &CAutoCommand::Range},
        {"trend-pictures", &CTrendPicturesCommand::Options, &CTrendPicturesCommand::Run,
         &CTrendPicturesCommand::Flags},
        {"events-txt", &CEventsTxtCommand::Options, &CEventsTxtCommand::Run},
        {"rule-save", &CRuleCommands::RuleSaveOptions, &CRuleCommands::RuleSave},
        {"baddata-add", &CRuleCommands::BadDataOptions, &CRuleCommands::BadDataAdd},
        {"baddata-delete", &CRuleCommands::BadDataOptions, &CRuleCommands::BadDataDelete},
        {"workspace-save", &CWorkspaceCommands::Options, &CWorkspaceCommands::Save},
        {"workspace-load", &CWorkspaceCommands::Options, &CWorkspaceCommands::Load},
        {"workspace-delete", &CWorkspaceCommands::Options, &CWorkspaceCommands::Delete},
        {"print", &CPrintCommand::Options, &CPrintCommand::Print},
        {"view-shot", &CPrintCommand::Options, &CPrintCommand::Shot},
    };
    // Help is handled before the table, so it is not reported as an unknown command. argc is
    // tested first because argv[1] is null without arguments, and a std::string must not be built
    // from null.
    if (argc >= 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
    // Prepared for the case that no row matches; a match clears it before parsing.
    std::string error = argc < 2 ? "no command" : "unknown command " + std::string(argv[1]);
    for (const Command& command : commands) {
        // Without a command every row is skipped, and the argc test again keeps the null argv[1]
        // away from std::string.
        if (argc < 2 || command.name != std::string(argv[1]))
            continue;
        CliArguments args;
        error.clear();
        std::string output;
        // Starts as a usage error, so a failed Parse needs no branch of its own: the command is
        // not run and Parse's reason is printed with the usage text.
        int result = 2;
        const std::set<std::string> noFlags;
        // Parsing starts at index 2, after the program and command names: in "analysis-cli
        // trend-pictures --root D" the first argument read is --root. noFlags replaces a null
        // flags pointer.
        if (CCliArguments::Parse(argc, argv, 2, command.options(), command.flags ? command.flags() : noFlags,
                                 args, error)) {
            // The log is set up after parsing because its folder comes from the options, and
            // before the run so that the command's own lines reach it.
            LogWhereTheReviewProgramDoes(command.name, args);
            result = command.run(args, output, error);
        }
        if (result == 0) {
            // The collected output is printed only here, so a command that fails leaves nothing on
            // stdout through it.
            std::fputs(output.c_str(), stdout);
            return 0;
        }
        // The arguments were accepted, so the reason is printed without the usage text.
        if (result == 1) {
            std::fprintf(stderr, "analysis-cli: %s\n", error.c_str());
            return 1;
        }
        // A usage error leaves the loop for the shared ending below.
        break;
    }
    // Reached without a command, with an unknown one, or after a usage error; `error` holds the
    // matching reason.
    std::fprintf(stderr, "analysis-cli: %s\n%s", error.c_str(), UsageText().c_str());
    return 2;
}
