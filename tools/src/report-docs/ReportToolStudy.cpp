#include "tools/src/report-docs/ReportToolStudy.h"

#include "analysis/shell/AnalysisContext.h"
#include "analysis/shell/CCaseList.h"
#include "analysis/shell/CIStudyMessageSink.h"
#include "analysis/shell/CStudyTimes.h"
#include "analysis/shell/ReportWindow.h"
#include "analysis/view/CStageTables.h"
#include "buffer/CRecordingLock.h"
#include "platform/log/CQelLog.h"
#include "studystore/CPatientDao.h"
#include "studystore/sqlite/SQLiteDatabase.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <vector>

namespace fs = std::filesystem;

namespace ReportTool {

namespace {

bool ParseMs(const char* text, std::uint32_t& out) {
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (end == text || *end != '\0' || value > 0xFFFFFFFFULL || text[0] == '-')
        return false;
    out = static_cast<std::uint32_t>(value);
    return true;
}

// Whether something stands at `path`, a link or a FIFO as well: a database
// in a shape that is refused is named, never taken for a missing one.
bool IsThere(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// The analysis folders of the study (those holding an analysis database).
std::vector<std::string> Analyses(const fs::path& study) {
    std::vector<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(study, error))
        if (IsThere(entry.path() / "SingleAnalysis"))
            names.push_back(entry.path().filename().string());
    return names;
}

bool ChooseAnalysis(StudyOptions& options, const char* tool) {
    const std::vector<std::string> names = Analyses(options.study);
    if (!options.analysis.empty()) {
        if (IsThere(options.study / options.analysis / "SingleAnalysis"))
            return true;
        std::cerr << tool << ": " << (options.study / options.analysis / "SingleAnalysis").string()
                  << " does not exist\n";
        return false;
    }
    if (names.size() == 1) {
        options.analysis = names.front();
        return true;
    }
    for (const std::string& name : names)
        if (name == "Default") {
            options.analysis = name;
            return true;
        }
    std::cerr << tool << ": " << options.study.string()
              << (names.empty() ? " holds no analysis"
                                : " holds several analyses; choose one with --analysis:");
    for (const std::string& name : names)
        std::cerr << " " << name;
    std::cerr << "\n";
    return false;
}

// What the preparation would ask the user goes to stderr, answered Cancel.
class CStderrSink : public QEL::VY7::Analysis::CIStudyMessageSink {
public:
    explicit CStderrSink(const char* tool) : m_tool(tool) {}
    QEL::VY7::Analysis::StudyMessageAnswer Ask(const QEL::VY7::Analysis::StudyMessage& message) override {
        std::cerr << m_tool << ": message: " << message.textKey << "\n";
        return QEL::VY7::Analysis::StudyMessageAnswer::Cancel;
    }

private:
    const char* m_tool;
};

} // namespace

bool ParseStudyOption(int argc, char** argv, int& i, StudyOptions& options, bool& error) {
    const std::string arg = argv[i];
    if (i + 1 >= argc)
        return false;
    if (arg == "--study") {
        options.study = argv[++i];
    } else if (arg == "--analysis") {
        options.analysis = argv[++i];
    } else if (arg == "--start") {
        error = !ParseMs(argv[++i], options.start);
        options.haveStart = true;
    } else if (arg == "--end") {
        error = !ParseMs(argv[++i], options.end);
        options.haveEnd = true;
    } else {
        return false;
    }
    return true;
}

void LogWhereTheReviewProgramDoes(const fs::path& study) {
    std::error_code error;
    const fs::path dataRoot = fs::absolute(study, error).lexically_normal().parent_path().parent_path();
    const bool inDataRoot = !error && !study.empty() && IsThere(dataRoot / "SysDB");
    QEL::Log::CQelLog::SetupProgramOrSilence(QEL::Log::ProgramLog::Analysis,
                                             inDataRoot ? dataRoot / "Log" : fs::path());
}

bool LoadStudy(StudyOptions& options, QEL::VY7::Report::CReportInfo& info, const char* tool) {
    // A study database in a shape SQLite must not be given (a link, a FIFO,
    // a folder, a second name) is named with why, before anything opens it.
    const auto refused = [&](const fs::path& database) {
        const std::string why = Kompex::SQLiteDatabase::WhyNotPlainFiles(database);
        if (!why.empty())
            std::cerr << tool << ": refused: the study " << options.study.string()
                      << " is not reported: " << why << "\n";
        return !why.empty();
    };
    if (refused(options.study / "PersonalDB") || refused(options.study / "VtltDB"))
        return false;
    std::vector<QEL::VY7::Entity::Patient> patients;
    if (fs::is_regular_file(options.study / "PersonalDB")) {
        QEL::VY7::DAL::CPatientDao dao(options.study / "PersonalDB");
        dao.GetAllPatient(patients);
    }
    if (patients.empty()) {
        std::cerr << tool << ": no patient in " << (options.study / "PersonalDB").string() << "\n";
        return false;
    }
    // A night still being recorded is neither prepared nor reported: the
    // position runs of the part recorded so far would be kept for good.
    using QEL::VY7::Buffer::CRecordingLock;
    std::string held;
    const CRecordingLock::Holder holder = CRecordingLock::HolderOf(options.study, &held);
    if (holder == CRecordingLock::Holder::Program) {
        std::cerr << tool << ": refused: the study " << options.study.string()
                  << " is being recorded; it is reported once its night has ended\n";
        return false;
    }
    if (holder != CRecordingLock::Holder::None) {
        std::cerr << tool << ": refused: the study " << options.study.string() << " is not reported: " << held
                  << "\n";
        return false;
    }
    if (!ChooseAnalysis(options, tool) || refused(options.study / options.analysis / "SingleAnalysis"))
        return false;
    // The case's start and length as the program opens it.
    QEL::VY7::Entity::Patient patient = patients.back();
    QEL::VY7::Analysis::CCaseList::Trim(patient);
    // The recording of the study's data source, as the review program takes
    // it; the other folder only when that one is missing and the other is there.
    const bool pc = (patient.DataSource & 0xFFFF) == 1;
    fs::path raw = options.study / (pc ? "PC_RawData" : "SD_RawData");
    if (const fs::path other = options.study / (pc ? "SD_RawData" : "PC_RawData");
        !fs::is_directory(raw) && fs::is_directory(other))
        raw = other;
    namespace Analysis = QEL::VY7::Analysis;
    // The study as the review's load leaves it (body-position runs, first
    // sleep stages of an RQ-600A/B): a study never opened in the review
    // reports what the review's report would.
    Analysis::AnalysisContext context;
    context.m_strPatientFolder = options.study;
    context.m_strAnalysisName = options.analysis;
    context.m_nDataSource = patient.DataSource;
    context.m_strRawDataPath = raw;
    context.SetDeviceModel(patient.DeviceModel);
    CStderrSink sink(tool);
    std::string error;
    if (!Analysis::View::PrepareStudy(context, &sink, error)) {
        std::cerr << tool << ": the study cannot be prepared as the review program loads it: " << error
                  << "\n";
        return false;
    }
    info.SetDeviceType(patient.DeviceModel);
    info.SetLang("English");
    info.SetGuidPath(options.study.string());
    info.SetRawDataPath(raw.string());
    info.SetAnalysisName(options.analysis);
    info.SetSDStartTime(patient.StartTime.ToText());
    // A time index the length cannot be read from: the patient row's length.
    info.SetDuration(Analysis::DetermineReportDuration(raw).value_or(Analysis::CStudyTimes::DurationText(
        static_cast<int>(std::min<std::uint32_t>(patient.Duration, INT32_MAX)))));
    if (options.haveStart && options.haveEnd)
        return true;
    const std::optional<Analysis::ReportWindowSpan> window =
        Analysis::DetermineReportWindow(raw, options.study / options.analysis);
    if (!window) {
        std::cerr << tool << ": the report window cannot be determined: the recording " << raw.string()
                  << " cannot be read\n";
        return false;
    }
    if (!options.haveStart)
        options.start = window->startMs;
    if (!options.haveEnd)
        options.end = window->endMs;
    return true;
}

fs::path ProgramFolder() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::current_path() : self.parent_path();
}

CScratchFolder::CScratchFolder(const char* tool) {
    std::error_code error;
    const fs::path temporary = fs::temp_directory_path(error);
    if (error) {
        m_why = "no temporary folder: " + error.message();
        return;
    }
    std::string pattern = (temporary / (std::string(tool) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        m_why = "no scratch folder can be made in " + temporary.string() + ": " + std::strerror(errno);
        return;
    }
    m_path = pattern;
}

CScratchFolder::~CScratchFolder() {
    std::error_code error;
    if (!m_path.empty())
        fs::remove_all(m_path, error);
}

} // namespace ReportTool
