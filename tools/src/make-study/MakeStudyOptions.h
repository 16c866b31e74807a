#pragma once
// Everything the modes of make-study are told on the command line. The night
// options are synth-night's; the others describe the cases of a data root.

#include "reportkit/tests/ReportStudyFixture.h"
#include "tools/src/synth-night/SynthOptions.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace QEL::Tools::MakeStudy {

enum class Mode {
    // --root OUT: a whole data root with system database and record folders.
    DataRoot,
    // OUT: one record folder with the night, its databases and the truth as scoring.
    RecordFolder,
    // OUT with --seconds, --stages, --event, --position, --spo2, --pressure or
    // --from: one record folder holding exactly that content (the report tests' fixture).
    ScriptedStudy,
};

struct MakeStudyOptions {
    Mode mode = Mode::DataRoot;
    // The data root (--root) or the record folder (OUT).
    std::filesystem::path root;
    // --suite: the data root is the one the suite's programs read; cases are
    // added to it (a case already registered is left as it is).
    bool suite = false;
    SynthNight::SynthOptions night;
    // The model text stored for the case when it should differ from the recording's.
    std::optional<std::string> patientModel;
    // Data source of the patient row: low 16 bits 1 PC, 2 device, 3 communication,
    // 4 converted; high 16 bits 1 for a case from the cloud.
    int dataSource = 1;
    // The duration stored in the patient row (seconds); the night's when unset.
    std::optional<std::uint32_t> storedDuration;
    bool noTimeFile = false;
    int cases = 1;
    // The exact length of the night in seconds (--duration); --hours when unset.
    std::optional<int> durationSeconds;
    // Each case gets the analysis "Default" as a finished recording leaves it.
    bool defaultAnalysis = false;
    // With defaultAnalysis: the night's known events and stages stored in it.
    bool importTruth = false;

    // Record folder only: the analysis that holds the scoring.
    std::string analysis = "Default";
    // Record folder only: further analyses (--analysis given again), each a copy
    // of the first's folder with its own row in the personal database.
    std::vector<std::string> moreAnalyses;
    // Record folder only (--guid): the GUID in upper case without braces; OUT is
    // then a records folder and the study is written to OUT/{GUID}.
    std::string guid;
    // Record folder only (--sysdb): a system database (made when missing) in
    // which the study's patient is registered as well.
    std::filesystem::path sysDb;
    // Record folder only: the recording start, "YYYY-MM-DD HH:MM:SS".
    std::optional<std::string> start;
    // Patient columns to set after the study is written (--patient FIELD=VALUE).
    std::vector<std::pair<std::string, std::string>> patientFields;
    // The scripted content (model, analysis and start are filled from the above).
    ReportKitTest::StudySpec script;
    // A synth-night output folder whose recording and truth make the scripted study.
    std::filesystem::path fromNight;
};

} // namespace QEL::Tools::MakeStudy
