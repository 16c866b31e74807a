#include "tools/src/analysis-cli/CPrepareCommand.h"

#include "tools/src/analysis-cli/CCaseSession.h"
#include "tools/src/analysis-cli/CStudyOpening.h"

#include "analysis/view/CStageTables.h"
#include "buffer/CKXBuffer.h"
#include "foundation/devicemodels/DeviceModels.h"

namespace QEL::Tools::AnalysisCli {

using namespace VY7::Analysis;
using VY7::Buffer::CKXBuffer;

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

int CPrepareCommand::Run(const CliArguments& args, std::string& output, std::string& error) {
    if (!args.Has("root") || !args.Has("case") || !args.Has("name") || !args.positional.empty()) {
        error = "prepare takes --root OUT --case GUID --name NAME";
        return 2;
    }
    CCaseSession session(args.Get("root"));
    if (CStudyOpening::OpenExisting(args, session, error) != 0)
        return 1;
    AnalysisContext& context = session.Context();
    CKXBuffer signals(3605, 1, 0);
    if (signals.Open(context.m_strRawDataPath, CKXBuffer::kModeRead, nullptr, 0) != 1) {
        error = "the recording cannot be read: " + signals.GetErrorText();
        return 1;
    }
    View::ViewSources sources;
    sources.context = &context;
    sources.signals = &signals;
    View::CStageTables tables(sources, &session);

    // The first and last entries of the time index the view uses.
    int entries = 0;
    const int* times = signals.GetDeviceTime(2000, entries);
    if (times != nullptr && entries > 0)
        tables.BuildPositionFragments(times[0], times[entries - 1]);
    const auto type = static_cast<unsigned>(context.m_nDeviceType);
    const std::filesystem::path analysis = context.m_strPatientFolder / context.m_strAnalysisName;
    context.m_db.OpenAnalysisDb(analysis);
    if (IsRQ600A(type) || IsRQ600B(type))
        tables.FillEmptySleepStageLog();

    std::vector<PositionFragmentRow> runs;
    context.m_db.SelectPositionFragments("SELECT * FROM PositionFragmentTable ORDER BY ID", {}, runs);
    for (const PositionFragmentRow& run : runs)
        output += "position " + std::to_string(run.PositionValue) + " " + std::to_string(run.StartTime) +
                  " " + std::to_string(run.EndTime) + "\n";
    std::vector<SleepStageLogRow> stages;
    context.m_db.SelectSleepStageLog(
        StudyDb::Analysis, "SELECT * FROM SleepStageLogTable ORDER BY SleepLog_FrameIndex ASC", {}, stages);
    for (const SleepStageLogRow& stage : stages)
        output += "stage " + stage.SleepLog_FrameIndex + " " + stage.SleepLog_SleepStage + "\n";
    context.m_db.CloseAnalysisDb();
    signals.Close();
    return 0;
}

} // namespace QEL::Tools::AnalysisCli
