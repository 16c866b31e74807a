/*
 * Feeds a start and a duration text through AnalysisContext's own split and prints the parts on
 * one line, with no study opened.
 */
#include "tools/src/analysis-cli/CContextSplitCommand.h"

#include "analysis/shell/AnalysisContext.h"

namespace QEL::Tools::AnalysisCli {

const char* CContextSplitCommand::Usage() {
    return "  context-split --start TEXT --duration TEXT\n"
           "      the split of a study's start and duration when it is opened; prints\n"
           "      hour minute second total-seconds epochs\n";
}

const std::set<std::string>& CContextSplitCommand::Options() {
    static const std::set<std::string> options = {"start", "duration"};
    return options;
}

int CContextSplitCommand::Run(const CliArguments& args, std::string& output, std::string& error) {
    // Only presence is tested, so an empty value passes on to the split.
    if (!args.Has("start") || !args.Has("duration") || !args.positional.empty()) {
        error = "context-split takes --start TEXT and --duration TEXT";
        return 2;
    }
    // Both texts must be in the context before SplitOpenedStudyTimes runs, as the printed fields
    // are read from the same context afterwards.
    VY7::Analysis::AnalysisContext context;
    context.m_strStartTime = args.Get("start");
    context.m_strDuration = args.Get("duration");
    context.SplitOpenedStudyTimes();
    output = context.m_strStartHour + " " + context.m_strStartMinute + " " + context.m_strStartSecond + " " +
             std::to_string(context.m_nDurationSeconds) + " " + std::to_string(context.m_fEpochCount) + "\n";
    return 0;
}

} // namespace QEL::Tools::AnalysisCli
