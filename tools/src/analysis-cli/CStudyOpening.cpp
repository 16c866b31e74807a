/*
 * Takes a case and an analysis name from the command line to an opened analysis by driving the
 * choice logic directly. Run serves commands that print the resulting context, while OpenExisting
 * serves commands that carry on with the caller's session. Both keep one order: valid session,
 * chosen case, analyses read, database refusal, row lookup, OK, split times. Each step works on
 * what the earlier ones left in the session and its AnalysisContext, and the first failure ends
 * the run with its reason in `error`.
 */
#include "tools/src/analysis-cli/CStudyOpening.h"

#include "tools/src/analysis-cli/CCaseSession.h"

#include "analysis/shell/CAnalysisChoice.h"
#include "analysis/shell/CAnalysisNameCheck.h"
#include "analysis/shell/CCaseFolder.h"

#include <cstdio>

namespace QEL::Tools::AnalysisCli {

using namespace VY7::Analysis;

namespace {

// Writes one key=value line per field, in the order the usage text lists them. The device type
// alone is in hex, so 26 prints as 0x1A.
std::string ContextText(const AnalysisContext& context) {
    char type[16];
    std::snprintf(type, sizeof type, "0x%X", static_cast<unsigned>(context.m_nDeviceType));
    return "model=" + context.m_strDeviceModel + "\ndevicetype=" + type +
           "\nrecording=" + context.m_strRawDataPath.string() + "\nstart=" + context.m_strStartTime +
           "\nseconds=" + std::to_string(context.m_nDurationSeconds) +
           "\nepochs=" + std::to_string(context.m_fEpochCount) + "\nanalysis=" + context.m_strAnalysisName +
           "\nanalysisdb=" + context.m_strAnalysisDbPath.string() + "\n";
}

// The analysis database is refused before the analysis is opened, naming
// the file: the program would go on without it.
std::string RefusedAnalysisDatabase(CCaseSession& session, const VY7::Entity::Patient& patient,
                                    const std::string& name) {
    const std::string why =
        CCaseSession::RefusedDatabase(CCaseFolder::RecordFolder(session.AppPath(), patient), name);
    // An empty text means the database was not refused; both callers test for that and stop on
    // anything else.
    return why.empty() ? why : "refused: analysis " + name + ": " + why;
}

} // namespace

std::string CStudyOpening::Usage(const char* command, const char* what) {
    return std::string("  ") + command + " --root OUT --case GUID --name NAME\n      " + what +
           "; prints model=, devicetype=, recording=, start=, seconds=, epochs=, analysis=,\n"
           "      analysisdb=\n";
}

const std::set<std::string>& CStudyOpening::Options() {
    static const std::set<std::string> options = {"root", "case", "name"};
    return options;
}

int CStudyOpening::Run(Way way, const CliArguments& args, std::string& output, std::string& error) {
    // Stray positional arguments are a usage error too, because the name comes only from --name.
    if (!args.Has("root") || !args.Has("case") || !args.Has("name") || !args.positional.empty()) {
        error = "takes --root OUT --case GUID --name NAME";
        return 2;
    }
    CCaseSession session(args.Get("root"));
    if (!session.IsValid(error))
        return 1;
    const std::optional<VY7::Entity::Patient> chosen = session.ChooseCase(args.Get("case"), error);
    if (!chosen)
        return 1;
    AnalysisContext& context = session.Context();
    // The choice works on the session's own context, so whatever Ok opens is what ContextText
    // prints at the end.
    CAnalysisChoice choice(context, session.AppPath(), session, session.Lang(), *chosen);
    if (!choice.Init()) {
        error = "the analyses of the case cannot be read";
        return 1;
    }
    const std::string& name = args.Get("name");
    if (std::string why = RefusedAnalysisDatabase(session, *chosen, name); !why.empty()) {
        error = why;
        return 1;
    }
    const int row = choice.FindAnalysis(name);
    // A negative row means the name is not in the list. Only Open fails on that; OpenOrCreate goes
    // on to the new-analysis branch.
    if (way == Way::Open && row < 0) {
        error = "the case has no analysis " + name;
        return 1;
    }
    CAnalysisChoice::OkResult result = CAnalysisChoice::OkResult::Stay;
    // With row 2, Open and OpenOrCreate both select that row. With row -1 OpenOrCreate creates
    // instead, and Create takes the other branch whatever the row is.
    if (way == Way::Open || (way == Way::OpenOrCreate && row >= 0)) {
        choice.ClickAnalysisList(row);
        result = choice.Ok({});
    } else {
        choice.ClickNewAnalysisList(true);
        // The name dialog's OK: a refused name ends the command.
        result = choice.Ok([&]() -> std::optional<std::string> {
            // The patient folder is read when Ok calls back, not when the lambda is made, so the
            // check sees the context as it stands at that moment.
            const CAnalysisNameCheck::Result check =
                CAnalysisNameCheck::Check(name, context.m_strPatientFolder);
            if (check.refusal) {
                // The refusal goes through the session so that LastMessage can report it below.
                session.Ask(*check.refusal);
                return std::nullopt;
            }
            return check.name;
        });
    }
    if (result == CAnalysisChoice::OkResult::Stay) {
        error = session.LastMessage().empty() ? "the analysis " + name + " was not opened"
                                              : "refused: " + session.LastMessage();
        return 1;
    }
    // The split needs an opened study, so it waits for Ok to succeed, and it precedes ContextText
    // so that the printed fields are those after the split.
    context.SplitOpenedStudyTimes();
    output = ContextText(context);
    return 0;
}

// Follows the same path as Run with Way::Open, but the caller owns the session, so the opened
// context is still usable after the return. The options are not checked here: callers must have
// tested --case and --name first. A name without a row is an error and never creates an analysis.
int CStudyOpening::OpenExisting(const CliArguments& args, CCaseSession& session, std::string& error) {
    if (!session.IsValid(error))
        return 1;
    const std::optional<VY7::Entity::Patient> chosen = session.ChooseCase(args.Get("case"), error);
    if (!chosen)
        return 1;
    AnalysisContext& context = session.Context();
    CAnalysisChoice choice(context, session.AppPath(), session, session.Lang(), *chosen);
    if (!choice.Init()) {
        error = "the analyses of the case cannot be read";
        return 1;
    }
    const std::string& name = args.Get("name");
    if (std::string why = RefusedAnalysisDatabase(session, *chosen, name); !why.empty()) {
        error = why;
        return 1;
    }
    const int row = choice.FindAnalysis(name);
    if (row < 0) {
        error = "the case has no analysis " + name;
        return 1;
    }
    choice.ClickAnalysisList(row);
    if (choice.Ok({}) == CAnalysisChoice::OkResult::Stay) {
        error = session.LastMessage().empty() ? "the analysis " + name + " was not opened"
                                              : "refused: " + session.LastMessage();
        return 1;
    }
    context.SplitOpenedStudyTimes();
    return 0;
}

} // namespace QEL::Tools::AnalysisCli
