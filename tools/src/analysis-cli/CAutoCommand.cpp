/*
 * Runs the automatic analysis of one stored study from the command line, or prints the time range
 * such an analysis covers. Both commands check their arguments first, then build a CCaseSession
 * and let CStudyOpening fill its context, and only then touch the log, the recording or the
 * analysis database, whose places come from that session. Failures travel back as an exit code
 * with a text in `error`, and results in `output`. During a run, progress and message texts go
 * straight to standard output through a small progress sink that borrows the session's language
 * texts.
 */
#include "tools/src/analysis-cli/CAutoCommand.h"

#include "tools/src/analysis-cli/CCaseSession.h"
#include "tools/src/analysis-cli/CStudyOpening.h"

#include "analysis/autoanalysis/AnalysedRange.h"
#include "analysis/autoanalysis/AutoAnalysisJob.h"
#include "analysis/autoanalysis/CAutoAnalysisRunner.h"
#include "analysis/shell/CStudyMessages.h"
#include "buffer/CKXBuffer.h"
#include "platform/log/CQelLog.h"

#include <memory>
#include <cstdio>

namespace QEL::Tools::AnalysisCli {

using namespace VY7::Analysis;

namespace {

// Stops at the first missing name in the order given, so the error names one option even when
// several are absent. Stray positional arguments are reported only once every name is present.
bool HasAll(const CliArguments& args, std::initializer_list<const char*> names, const char* command,
            std::string& error) {
    for (const char* name : names)
        if (!args.Has(name)) {
            error = std::string(command) + " is missing --" + name;
            return false;
        }
    if (!args.positional.empty()) {
        error = std::string(command) + " takes no positional arguments";
        return false;
    }
    return true;
}

// Progress texts to standard output as they come, and the message boxes'
// texts between them as the dialog shows them, answered OK.
class ConsoleProgress : public Auto::CIAutoAnalysisProgress {
public:
    // Holds the session by reference, so the session has to outlive this object.
    explicit ConsoleProgress(CCaseSession& session) : m_session(session) {}
    void ShowText(const std::string& textKey) override {
        std::printf("%s\n", m_session.Lang()[textKey].c_str());
        std::fflush(stdout);
    }
    // Answers Ok, where the session's own message sink answers Cancel: a question raised during
    // the run lets it go on, while one raised with the session as sink does not.
    StudyMessageAnswer Ask(const StudyMessage& message) override {
        std::printf("%s\n", CStudyMessages::Text(message, m_session.Lang()).c_str());
        std::fflush(stdout);
        return StudyMessageAnswer::Ok;
    }
    void Close() override {}

private:
    CCaseSession& m_session;
};

} // namespace

const char* CAutoCommand::Usage() {
    return "  auto --root OUT|--suite --case GUID --name NAME --job LIST\n"
           "      runs the automatic analysis without a dialog; LIST: comma-separated pass names\n"
           "      (baddata, snore, spo2, respiration, sleepstage, arousal, ecg, leg, judgek, spindle,\n"
           "      hrv, ptt, st, eyemove), all, or none; prints each progress text, the text of each\n"
           "      message, and log=FILE (the log written: a user who cannot write the shared log\n"
           "      writes one of its own, named on standard error); exit 1 when a pass failed\n"
           "      (named on standard error); --suite: the study lies in the data folders the\n"
           "      suite's programs read\n"
           "  range --root OUT --case GUID --name NAME\n"
           "      prints the analysed range: start and end in device ms\n";
}

const std::set<std::string>& CAutoCommand::AutoOptions() {
    static const std::set<std::string> options = {"root", "case", "name", "job"};
    return options;
}

const std::set<std::string>& CAutoCommand::AutoFlags() {
    static const std::set<std::string> flags = {"suite"};
    return flags;
}

const std::set<std::string>& CAutoCommand::RangeOptions() {
    static const std::set<std::string> options = {"root", "case", "name"};
    return options;
}

int CAutoCommand::Auto(const CliArguments& args, std::string& output, std::string& error) {
    // The root is left out of this list because --suite can stand in for it; the next check covers
    // that pair.
    if (!HasAll(args, {"case", "name", "job"}, "auto", error))
        return 2;
    // Equal values mean both or neither were given, and both cases are usage errors: true == true
    // and false == false each end here, so exactly one source remains below.
    if (args.Has("root") == args.Has("suite")) {
        error = "auto takes --root OUT or --suite";
        return 2;
    }
    Auto::AutoAnalysisJob job;
    // The pass list is parsed before any study is opened, so a bad list ends as a usage error
    // without touching data.
    if (!Auto::ParseJobList(args.Get("job"), job, error))
        return 2;
    // The two sources need different constructors, hence the pointer: a default CAppPath for the
    // suite's folders, a path for a root.
    std::unique_ptr<CCaseSession> opened =
        args.Has("suite") ? std::make_unique<CCaseSession>(VY7::Common::CAppPath())
                          : std::make_unique<CCaseSession>(std::filesystem::path(args.Get("root")));
    CCaseSession& session = *opened;
    if (CStudyOpening::OpenExisting(args, session, error) != 0)
        return 1;
    // Needs the session for its log folder and has to precede the run. A log that cannot be set up
    // ends the command before any pass starts.
    if (!Log::CQelLog::SetupProgram(Log::ProgramLog::Analysis, session.AppPath().GetLogDir())) {
        error = "the log cannot be written in " + session.AppPath().GetLogDir().string();
        return 1;
    }
    // Another user's log in a shared folder: this run's own file.
    const std::filesystem::path logFile = Log::CQelLog::FilePath();
    AnalysisContext& context = session.Context();
    ConsoleProgress progress(session);
    Auto::PassResults results;
    // Two separate outcomes come back: `ran` is 1 when the worker got through to its passes, and
    // `results.failed` holds the passes that went wrong. Success needs both a 1 and an empty list.
    // The snapshot is taken from the context, so the study must already be open.
    const int ran = Auto::CAutoAnalysisRunner::AutoAnalysisThreadFunc(
        job, Auto::CAutoAnalysisRunner::Snapshot(context, Auto::LibraryDetectors()), progress, results);
    output = "log=" + logFile.string() + "\n";
    if (ran == 1 && results.failed.empty())
        return 0;
    // On failure the log line is printed here, so the user still learns which log to read; on
    // success it is only handed back in `output`.
    std::fputs(output.c_str(), stdout);
    // An early stop takes precedence over failed passes in the text, whatever the results hold.
    error = ran != 1 ? "the analysis stopped before its passes"
                     : "failed passes (their earlier results stay): " + results.FailedNames(" ");
    return 1;
}

int CAutoCommand::Range(const CliArguments& args, std::string& output, std::string& error) {
    if (!HasAll(args, {"root", "case", "name"}, "range", error))
        return 2;
    CCaseSession session(args.Get("root"));
    if (CStudyOpening::OpenExisting(args, session, error) != 0)
        return 1;
    AnalysisContext& context = session.Context();
    VY7::Buffer::CKXBuffer recording(3602, 1, 0);
    // Any result but 1 counts as a failure, here and for the database below; the recording's own
    // error text is passed on.
    if (recording.Open(context.m_strRawDataPath, VY7::Buffer::CKXBuffer::kModeRead, nullptr, 0) != 1) {
        error = "the recording cannot be opened: " + recording.GetErrorText();
        return 1;
    }
    if (context.m_db.OpenAnalysisDb(context.m_strPatientFolder / context.m_strAnalysisName) != 1) {
        error = "the analysis database cannot be opened";
        return 1;
    }
    // Reads from both sources, so the recording and the database must be open at this point; the
    // range is held by value, so the database can be closed before it is printed.
    const Auto::AnalysedRange range = Auto::ReadAnalysedRange(recording, context.m_db);
    context.m_db.CloseAnalysisDb();
    output = std::to_string(range.start) + " " + std::to_string(range.end) + "\n";
    return 0;
}

} // namespace QEL::Tools::AnalysisCli
