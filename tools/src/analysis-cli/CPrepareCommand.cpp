/*
 * Runs the signal view's load-time preparation on an existing analysis and then lists what the
 * tables hold. Run opens the study through the shared session, lets PrepareStudy work on the
 * session's context, and only then opens the analysis database itself to read the rows back. The
 * output therefore shows stored rows, not values kept in memory.
 */
#include "tools/src/analysis-cli/CPrepareCommand.h"

#include "tools/src/analysis-cli/CCaseSession.h"
#include "tools/src/analysis-cli/CStudyOpening.h"

#include "analysis/view/CStageTables.h"

namespace QEL::Tools::AnalysisCli {

using namespace VY7::Analysis;

const char* CPrepareCommand::Usage() {
    return "  prepare --root OUT --case GUID --name NAME\n"
           "      runs the signal view's load-time preparation (body-position runs; first sleep\n"
           "      stages of an RQ-600A/B) and prints \"position VALUE START END\" and\n"
           "      \"stage FRAME STAGE\" lines\n";
}

const std::set<std::string>& CPrepareCommand::Options() {
    static const std::set<std::string> options = {"root", "case", "name"};
    return options;
}

// Usage errors are found before a session is made, so a wrong call touches no study. Both failures
// after that return 1 with the text the called function put into `error`.
int CPrepareCommand::Run(const CliArguments& args, std::string& output, std::string& error) {
    if (!args.Has("root") || !args.Has("case") || !args.Has("name") || !args.positional.empty()) {
        error = "prepare takes --root OUT --case GUID --name NAME";
        return 2;
    }
    CCaseSession session(args.Get("root"));
    if (CStudyOpening::OpenExisting(args, session, error) != 0)
        return 1;
    AnalysisContext& context = session.Context();
    // The review's own load-time preparation (the report tools share it).
    if (!View::PrepareStudy(context, &session, error))
        return 1;
    // Opened only after the preparation has succeeded, so the queries below see the rows it
    // stored.
    context.m_db.OpenAnalysisDb(context.m_strPatientFolder / context.m_strAnalysisName);

    std::vector<PositionFragmentRow> runs;
    context.m_db.SelectPositionFragments("SELECT * FROM PositionFragmentTable ORDER BY ID", {}, runs);
    for (const PositionFragmentRow& run : runs)
        output += "position " + std::to_string(run.PositionValue) + " " + std::to_string(run.StartTime) +
                  " " + std::to_string(run.EndTime) + "\n";
    std::vector<SleepStageLogRow> stages;
    context.m_db.SelectSleepStageLog(
        StudyDb::Analysis, "SELECT * FROM SleepStageLogTable ORDER BY SleepLog_FrameIndex ASC", {}, stages);
    // Frame and stage are already texts in this record and are joined as stored, unlike the
    // position numbers above. An empty table adds no lines, and the command still returns 0.
    for (const SleepStageLogRow& stage : stages)
        output += "stage " + stage.SleepLog_FrameIndex + " " + stage.SleepLog_SleepStage + "\n";
    context.m_db.CloseAnalysisDb();
    return 0;
}

} // namespace QEL::Tools::AnalysisCli
