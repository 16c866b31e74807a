#include "tools/src/make-study/CMakeStudyArguments.h"

#include "tools/src/synth-night/CSynthChannelSet.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace QEL::Tools::MakeStudy {

namespace {

constexpr const char* kUsage =
    "usage: make-study --root OUT [options]\n"
    "       make-study OUT [night options]\n"
    "\n"
    "Writes a complete data root into the empty (or missing) folder OUT with the suite's\n"
    "folder layout (OUT/data and OUT/documents stand for the user's data and documents\n"
    "folders): the system database, and per case a record folder with its personal\n"
    "database and a synthetic night (synth-night) with hypnogram.csv and events.csv.\n"
    "Prints root=, sysdb=, then per case guid=, record=, personaldb=, recording=.\n"
    "\n"
    "Without --root, writes one record folder into the empty (or missing) folder OUT as\n"
    "the suite names its parts: the night in OUT/PC_RawData, OUT/PersonalDB, and the\n"
    "analysis OUT/Default/SingleAnalysis with the model's channel table and the night's\n"
    "truth as its scoring (events, sleep stages, a lights-off marker at the first epoch).\n"
    "Prints record=, recording=, personaldb=, analysisdb=, events=, epochs=.\n"
    "\n"
    "night options (as synth-night has them):\n"
    "  --model NAME            J8, J8Plus, J8Elite, J8Pro, RQ600A, RQ600B, RQ1000C (default J8Pro)\n"
    "  --hours H               length of the night, 0.05 to 24 (default 8)\n"
    "  --duration HH:MM:SS     exact length of the night, 00:03:00 to 24:00:00 (overrides --hours)\n"
    "  --seed N                random seed (default 1); case i uses seed + i\n"
    "  --ahi X                 apneas and hypopneas per hour of sleep, 0 to 100 (default 10)\n"
    "  --plmi X                periodic leg movements per hour of sleep, 0 to 150 (default 5)\n"
    "  --bad-data              add bad-data stretches\n"
    "\n"
    "case options:\n"
    "  --patient-model TEXT    model text stored in the patient row (default the recording's)\n"
    "  --source CODE           data source: 1, 2, 3, 4, optionally + 0x10000 for a cloud case\n"
    "                          (decimal or 0x hex; default 1); 1 records into PC_RawData,\n"
    "                          the others into SD_RawData\n"
    "  --stored-duration S     duration stored in the patient row, seconds (default the night's)\n"
    "  --no-time-file          leave the recording without its time index (Signal.time)\n"
    "  --cases N               number of cases, 1 to 50 (default 1)\n"
    "  --default-analysis      give each case the analysis \"Default\" as a finished recording\n"
    "                          leaves it (folder, database, channel table, analysis-list row);\n"
    "                          prints analysisdb= per case\n"
    "  --help                  this text\n"
    "\n"
    "exit codes: 0 done, 1 the study could not be written, 2 usage\n";

// The nights synth-night makes: 0.05 to 24 hours.
constexpr int kShortestNight = 180;
constexpr int kLongestNight = 24 * 3600;

bool ParseNumber(std::string_view text, double minimum, double maximum, double& value) {
    const std::string copy(text);
    char* end = nullptr;
    errno = 0;
    value = std::strtod(copy.c_str(), &end);
    return !copy.empty() && errno == 0 && *end == '\0' && value >= minimum && value <= maximum;
}

bool ParseWhole(std::string_view text, long long minimum, long long maximum, long long& value) {
    const std::string copy(text);
    char* end = nullptr;
    errno = 0;
    const bool hex = copy.size() > 2 && copy[0] == '0' && (copy[1] == 'x' || copy[1] == 'X');
    value = std::strtoll(copy.c_str(), &end, hex ? 16 : 10);
    return !copy.empty() && copy[0] != '-' && copy[0] != '+' && errno == 0 && *end == '\0' &&
           value >= minimum && value <= maximum;
}

// "HH:MM:SS" with minutes and seconds below 60; the seconds in `seconds`.
bool ParseClock(std::string_view text, int& seconds) {
    int parts[3] = {0, 0, 0};
    std::size_t part = 0;
    std::size_t digits = 0;
    for (const char c : text) {
        if (c == ':') {
            if (digits == 0 || ++part > 2)
                return false;
            digits = 0;
            continue;
        }
        if (c < '0' || c > '9' || ++digits > 2)
            return false;
        parts[part] = parts[part] * 10 + (c - '0');
    }
    if (part != 2 || digits == 0 || parts[1] > 59 || parts[2] > 59)
        return false;
    seconds = parts[0] * 3600 + parts[1] * 60 + parts[2];
    return true;
}

bool IsKnownDataSource(long long code) {
    const long long low = code & 0xFFFF;
    const long long high = code >> 16;
    return low >= 1 && low <= 4 && (high == 0 || high == 1);
}

} // namespace

const char* CMakeStudyArguments::UsageText() {
    return kUsage;
}

CMakeStudyArguments::Result CMakeStudyArguments::Parse(int argc, char** argv, MakeStudyOptions& options,
                                                       std::string& error) {
    bool haveRoot = false;
    std::filesystem::path recordFolder;
    bool caseOption = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.rfind("-", 0) != 0) {
            if (!recordFolder.empty()) {
                error = "unexpected argument " + std::string(arg);
                return Result::Usage;
            }
            recordFolder = std::string(arg);
            continue;
        }
        if (arg == "--no-time-file" || arg == "--default-analysis" || arg == "--patient-model" ||
            arg == "--source" || arg == "--stored-duration" || arg == "--cases")
            caseOption = true;
        const bool hasValue = i + 1 < argc;
        const std::string_view value = hasValue ? std::string_view(argv[i + 1]) : std::string_view();
        long long whole = 0;
        if (arg == "--help" || arg == "-h")
            return Result::Help;
        if (arg == "--bad-data") {
            options.night.badData = true;
            continue;
        }
        if (arg == "--no-time-file") {
            options.noTimeFile = true;
            continue;
        }
        if (arg == "--default-analysis") {
            options.defaultAnalysis = true;
            continue;
        }
        if (!hasValue) {
            error = arg.rfind("--", 0) == 0 ? std::string(arg) + " needs a value"
                                            : "unexpected argument " + std::string(arg);
            return Result::Usage;
        }
        ++i;
        if (arg == "--root") {
            options.root = std::string(value);
            haveRoot = !options.root.empty();
        } else if (arg == "--model") {
            options.night.deviceType = SynthNight::CSynthChannelSet::DeviceTypeOfModel(std::string(value));
            if (options.night.deviceType == 0)
                error = "unknown model " + std::string(value);
        } else if (arg == "--hours") {
            if (!ParseNumber(value, 0.05, 24.0, options.night.hours))
                error = "--hours takes 0.05 to 24";
        } else if (arg == "--duration") {
            int seconds = 0;
            if (!ParseClock(value, seconds) || seconds < kShortestNight || seconds > kLongestNight)
                error = "--duration takes HH:MM:SS from 00:03:00 to 24:00:00";
            options.durationSeconds = seconds;
        } else if (arg == "--seed") {
            if (!ParseWhole(value, 0, 9000000000000000LL, whole))
                error = "--seed takes a whole number";
            options.night.seed = static_cast<std::uint64_t>(whole);
        } else if (arg == "--ahi") {
            if (!ParseNumber(value, 0, 100, options.night.ahi))
                error = "--ahi takes 0 to 100";
        } else if (arg == "--plmi") {
            if (!ParseNumber(value, 0, 150, options.night.plmi))
                error = "--plmi takes 0 to 150";
        } else if (arg == "--patient-model") {
            options.patientModel = std::string(value);
        } else if (arg == "--source") {
            if (!ParseWhole(value, 0, 0x1FFFF, whole) || !IsKnownDataSource(whole))
                error = "--source takes 1 to 4, optionally + 0x10000";
            options.dataSource = static_cast<int>(whole);
        } else if (arg == "--stored-duration") {
            if (!ParseWhole(value, 0, 0x7FFFFFFF, whole))
                error = "--stored-duration takes whole seconds";
            options.storedDuration = static_cast<std::uint32_t>(whole);
        } else if (arg == "--cases") {
            if (!ParseWhole(value, 1, 50, whole))
                error = "--cases takes 1 to 50";
            options.cases = static_cast<int>(whole);
        } else {
            error = "unknown option " + std::string(arg);
        }
        if (!error.empty())
            return Result::Usage;
    }
    if (haveRoot == !recordFolder.empty()) {
        error = haveRoot ? "give either --root OUT or OUT" : "--root OUT or OUT is required";
        return Result::Usage;
    }
    if (!recordFolder.empty() && caseOption) {
        error = "the case options need --root";
        return Result::Usage;
    }
    options.mode = haveRoot ? Mode::DataRoot : Mode::RecordFolder;
    if (!haveRoot)
        options.root = recordFolder;
    // The night is made to the second: synth-night rounds hours * 3600.
    if (options.durationSeconds)
        options.night.hours = *options.durationSeconds / 3600.0;
    return Result::Run;
}

} // namespace QEL::Tools::MakeStudy
