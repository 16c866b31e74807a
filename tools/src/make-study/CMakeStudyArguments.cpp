/*
 * Turns the command line into MakeStudyOptions, or into a usage error with one message. Parse
 * walks the arguments once, checks each value with the small helpers above it and notes which
 * family an option belongs to: night, record folder, content or case. After the walk those notes
 * decide which combinations are refused and which of the three modes runs. Settings that depend on
 * several options, such as the GUID folder, the night's start and its exact length, are worked out
 * last, so for them the order of the options does not matter.
 */
#include "tools/src/make-study/CMakeStudyArguments.h"

#include "tools/src/make-study/CPatientFields.h"
#include "tools/src/synth-night/CNightGenerator.h"
#include "tools/src/synth-night/CSynthChannelSet.h"

#include "studystore/entity/StudyDateTime.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace QEL::Tools::MakeStudy {

namespace {

// The ranges and defaults in this text are typed by hand, apart from the checks in Parse, so a
// changed limit has to be changed in both places. The message for a bad --patient sends the user
// here for the list of columns.
constexpr const char* kUsage =
    "usage: make-study --root OUT [options]\n"
    "       make-study --suite [options]\n"
    "       make-study OUT [night options] [study options]\n"
    "       make-study OUT [--model NAME] [study options] [content options]\n"
    "\n"
    "Writes a complete data root into the empty (or missing) folder OUT with the suite's\n"
    "folder layout (OUT/data and OUT/documents stand for the user's data and documents\n"
    "folders): the system database, and per case a record folder with its personal\n"
    "database and a synthetic night (synth-night) with hypnogram.csv and events.csv.\n"
    "Prints root=, sysdb=, then per case guid=, record=, personaldb=, recording=.\n"
    "With --suite the cases are added to the data folders the suite's programs beside\n"
    "this tool read (system database made or upgraded as a program does); a case that\n"
    "is registered already is left as it is and printed with exists=1.\n"
    "\n"
    "Without --root, writes one record folder into the empty (or missing) folder OUT as\n"
    "the suite names its parts: the night in OUT/PC_RawData, OUT/PersonalDB, and the\n"
    "analysis OUT/Default/SingleAnalysis with the model's channel table and the night's\n"
    "truth as its scoring (events, sleep stages, a lights-off marker at the first epoch).\n"
    "Prints record=, recording=, personaldb=, analysisdb=, events=, epochs=.\n"
    "\n"
    "With content options (or --from) the record folder holds exactly what they give\n"
    "instead of a synthetic night: OUT/PersonalDB with one patient, OUT/NAME/SingleAnalysis\n"
    "with the stage epochs, events (epoch = start / 30000 + 1) and body-position runs,\n"
    "a recording in OUT/PC_RawData with 1-Hz SpO2 (channel 21) and pressure (channel 16)\n"
    "when it lasts at least a second, and OUT/VtltDB with the ventilator snapshots.\n"
    "Prints record=, personaldb=, analysisdb=, and recording= when there is one.\n"
    "\n"
    "night options (as synth-night has them):\n"
    "  --model NAME            J8, J8Plus, J8Elite, J8Pro, RQ600A, RQ600B, RQ1000C (default J8Pro)\n"
    "  --hours H               length of the night, 0.05 to 24 (default 8)\n"
    "  --duration HH:MM:SS     exact length of the night, 00:03:00 to 24:00:00 (overrides --hours)\n"
    "  --seed N                random seed (default 1); case i uses seed + i\n"
    "  --ahi X                 apneas and hypopneas per hour of sleep, 0 to 100 (default 10)\n"
    "  --plmi X                periodic leg movements per hour of sleep, 0 to 150 (default 5)\n"
    "  --bad-data              add bad-data stretches\n"
    "  --lose S+N              seconds S to S+N-1 lost as a dropped link loses them: filled as\n"
    "                          the acquisition fills them and marked (repeatable)\n"
    "  --hole S+N              seconds S to S+N-1 skipped by the time index, as after a\n"
    "                          recorder that was away (repeatable)\n"
    "  --rate NAME=HZ          draw the channel NAME (e.g. LL-RA) at HZ samples per second,\n"
    "                          1 to 4096, as an imported file may bring it; repeatable\n"
    "\n"
    "study options (OUT only):\n"
    "  --analysis NAME         the analysis that holds the scoring (default Default); given\n"
    "                          again, a further analysis: a copy of the first's folder with\n"
    "                          its own row in the personal database\n"
    "  --guid GUID             OUT is a records folder: the study goes to OUT/{GUID} (8-4-4-4-12\n"
    "                          hexadecimal digits, stored in upper case) and its patient row\n"
    "                          names that GUID and OUT as its data root\n"
    "  --sysdb FILE            register the study's patient in this system database too\n"
    "                          (made when missing)\n"
    "  --start \"YYYY-MM-DD HH:MM:SS\"  recording start (default 2024-03-01 22:00:00;\n"
    "                          whole minutes for a synthetic night)\n"
    "  --patient FIELD=VALUE   a column of the patient row: Name, Gender, Age, Birth, Height,\n"
    "                          Weight, BMI, NeckCircum, WaistLine, HsSBP, HsDBP, WakeupSBP,\n"
    "                          WakeupDBP, PatientID, MedicalRecordNumber (repeatable)\n"
    "\n"
    "content options (OUT only; not with the night options):\n"
    "  --seconds N             length of the recording (default the longest of --spo2 and\n"
    "                          --pressure; no recording when 0)\n"
    "  --stages C,C,...        one stage code per 30-s epoch from epoch 1\n"
    "  --event TYPE:SUB:START_MS:DUR_MS   a scored event (repeatable)\n"
    "  --position VALUE:START_MS:END_MS   a body-position run (repeatable)\n"
    "  --spo2 V,V,...          SpO2, one value per second from the start\n"
    "  --pressure V,V,...      ventilator pressure, one raw value per second\n"
    "  --vtlt \"MODE:TREAT:DIFF:YYYY-MM-DD HH:MM:SS\"  a ventilator snapshot (repeatable)\n"
    "  --from NIGHT            a synth-night output folder: its recording, its hypnogram.csv\n"
    "                          as stage epochs and body-position runs, its events.csv as events\n"
    "                          (alone, or with --vtlt)\n"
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
    "  --import-truth          with --default-analysis: the night's known events and stages\n"
    "                          stored in it, as the record-folder form stores them; prints\n"
    "                          events= and epochs= per case\n"
    "  --help                  this text\n"
    "\n"
    "exit codes: 0 done, 1 the study could not be written, 2 usage\n";

// The nights synth-night makes: 0.05 to 24 hours.
constexpr int kShortestNight = 180;
// Also the upper limit of --seconds, whose message spells it out as 86400.
constexpr int kLongestNight = 24 * 3600;

// Both limits are included. The text is copied because strtod needs a terminated string, which a
// string_view does not promise. The whole text must be a number: "8h" stops at the h and is
// refused. A NaN fails both comparisons, and a value too large for a double sets errno. `value` is
// overwritten even when the result is false.
bool ParseNumber(std::string_view text, double minimum, double maximum, double& value) {
    const std::string copy(text);
    char* end = nullptr;
    errno = 0;
    value = std::strtod(copy.c_str(), &end);
    return !copy.empty() && errno == 0 && *end == '\0' && value >= minimum && value <= maximum;
}

// Takes decimal digits, or hexadecimal ones after 0x. The base is chosen here and not left to
// strtoll, which would read a leading 0 as octal: "010" is ten. "0x10001" gives 65537, while a
// bare "0x" is read as decimal, stops at the x and is refused. A sign is refused even where the
// range would allow the number.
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
    // Each field takes one or two digits, so "1:2:3" is accepted as 3723 seconds and "01:30:00" as
    // 5400. Hours may go up to 99 here; the caller sets the real limit. `seconds` is left alone
    // when the text is refused.
    int parts[3] = {0, 0, 0};
    std::size_t part = 0;
    std::size_t digits = 0;
    for (const char c : text) {
        if (c == ':') {
            // An empty field or a third colon ends the parse, which also keeps `part` within the
            // array for the digits that follow.
            if (digits == 0 || ++part > 2)
                return false;
            digits = 0;
            continue;
        }
        if (c < '0' || c > '9' || ++digits > 2)
            return false;
        parts[part] = parts[part] * 10 + (c - '0');
    }
    // Catches what the loop cannot see: too few fields, or a text that ends in a colon.
    if (part != 2 || digits == 0 || parts[1] > 59 || parts[2] > 59)
        return false;
    seconds = parts[0] * 3600 + parts[1] * 60 + parts[2];
    return true;
}

// Whole numbers separated by `separator`; at least one.
bool ParseList(std::string_view text, char separator, std::vector<int>& values) {
    // Cleared first, so a repeated list option replaces the earlier list instead of extending it.
    // After a failure the list may hold the numbers read before the bad one.
    values.clear();
    std::size_t from = 0;
    while (true) {
        // Without a further separator the part runs to the end of the text. For "1,2," the last
        // part starts at the end and is empty, so a trailing separator is refused, as is a doubled
        // one.
        const std::size_t end = std::min(text.find(separator, from), text.size());
        const std::string part(text.substr(from, end - from));
        char* stop = nullptr;
        errno = 0;
        const long value = std::strtol(part.c_str(), &stop, 10);
        // A long may be wider than 32 bits, so the range is tested before the cast to int.
        // Negative numbers pass; callers that cannot use them test for that themselves.
        if (part.empty() || *stop != '\0' || errno != 0 || value < INT32_MIN || value > INT32_MAX)
            return false;
        values.push_back(static_cast<int>(value));
        if (end == text.size())
            return true;
        from = end + 1;
    }
}

// The fixed length of 19 demands the full "YYYY-MM-DD HH:MM:SS". Parse relies on it when it reads
// the seconds of --start from position 17.
bool IsStudyTime(const std::string& text) {
    return text.size() == 19 && VY7::Entity::StudyDateTime::FromText(text).IsValid();
}

// 8-4-4-4-12 hexadecimal digits; the upper-case form in `out`.
bool ParseGuid(std::string_view text, std::string& out) {
    // Takes the GUID without braces, 36 characters long; Parse adds the braces when it names the
    // folder. `out` is filled as the text is read and holds a partial GUID when the result is
    // false.
    out.clear();
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The places between the groups: 8 digits, then a dash at 8, and after each group of 4 the
        // next dash at 13, 18 and 23.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (dash ? c != '-' : !hex)
            return false;
        out += (c >= 'a' && c <= 'f') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return true;
}

// The low 16 bits hold the source itself and the part above them the cloud mark, which may be 0 or
// 1. 0x10002 splits into 2 and 1 and is accepted; 0x10005 fails because of its low part, 0x20001
// because of its high part.
bool IsKnownDataSource(long long code) {
    const long long low = code & 0xFFFF;
    const long long high = code >> 16;
    return low >= 1 && low <= 4 && (high == 0 || high == 1);
}

} // namespace

const char* CMakeStudyArguments::UsageText() {
    return kUsage;
}

// `error` must be empty on entry, since a text in it after an option with a value is taken as that
// option's failure. `options` comes in with its defaults and is filled along the way, so it is
// complete only when the result is Run; after Usage or Help it may be half filled.
CMakeStudyArguments::Result CMakeStudyArguments::Parse(int argc, char** argv, MakeStudyOptions& options,
                                                       std::string& error) {
    bool haveRoot = false;
    std::filesystem::path recordFolder;
    bool caseOption = false;
    bool analysisGiven = false;
    // Options of a synthetic night, of a record folder, and scripted content.
    std::string nightOption;
    // Each of these keeps the last option seen of its family. An empty one means the family was
    // not used, and a filled one gives the later messages a name to show.
    std::string folderOption;
    std::string contentOption;
    std::string scriptOption;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Whatever does not start with a dash is the folder OUT, and a second one is an error.
        // Values of options do not get here, because the loop steps over them below.
        if (arg.rfind("-", 0) != 0) {
            if (!recordFolder.empty()) {
                error = "unexpected argument " + std::string(arg);
                return Result::Usage;
            }
            recordFolder = std::string(arg);
            continue;
        }
        // These belong to a data root with cases. --seed, --model and the other night options are
        // left out, as a single record folder takes them too.
        if (arg == "--no-time-file" || arg == "--default-analysis" || arg == "--import-truth" ||
            arg == "--patient-model" || arg == "--source" || arg == "--stored-duration" || arg == "--cases")
            caseOption = true;
        // Looked up before it is known whether the option takes a value; the index moves on only
        // past the options without one.
        const bool hasValue = i + 1 < argc;
        const std::string_view value = hasValue ? std::string_view(argv[i + 1]) : std::string_view();
        long long whole = 0;
        // Ends the parse at once, so later mistakes on the line are not reported; earlier ones
        // have already ended it.
        if (arg == "--help" || arg == "-h")
            return Result::Help;
        // --model is missing here on purpose of the rules below: it also goes with content
        // options, which refuse the options of this family.
        if (arg == "--hours" || arg == "--duration" || arg == "--seed" || arg == "--ahi" || arg == "--plmi" ||
            arg == "--bad-data" || arg == "--lose" || arg == "--hole" || arg == "--rate")
            nightOption = arg;
        // --vtlt counts as an option of the record folder, not as content. Alone it does not
        // select a scripted study, and a check after the loop asks for content beside it.
        if (arg == "--analysis" || arg == "--start" || arg == "--patient" || arg == "--vtlt" ||
            arg == "--guid" || arg == "--sysdb")
            folderOption = arg;
        if (arg == "--seconds" || arg == "--stages" || arg == "--event" || arg == "--position" ||
            arg == "--spo2" || arg == "--pressure" || arg == "--from")
            contentOption = arg;
        // contentOption may still hold an earlier option, so the comparison makes sure that the
        // current one is content. --from is kept apart because it may not be mixed with the
        // others.
        if (contentOption == arg && arg != "--from")
            scriptOption = arg;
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
        if (arg == "--import-truth") {
            options.importTruth = true;
            continue;
        }
        if (arg == "--suite") {
            // --suite takes the place of --root but leaves options.root empty, which is how the
            // check after the loop tells the two apart.
            options.suite = true;
            haveRoot = true;
            continue;
        }
        if (!hasValue) {
            error = arg.rfind("--", 0) == 0 ? std::string(arg) + " needs a value"
                                            : "unexpected argument " + std::string(arg);
            return Result::Usage;
        }
        // The next argument is taken as the value whatever it looks like, so negative numbers
        // work, as in --position -1:0:30000, and a path may begin with a dash.
        ++i;
        if (arg == "--root") {
            options.root = std::string(value);
            haveRoot = !options.root.empty();
        } else if (arg == "--model") {
            // A device type of 0 stands for a name the channel set does not know.
            options.night.deviceType = SynthNight::CSynthChannelSet::DeviceTypeOfModel(std::string(value));
            if (options.night.deviceType == 0)
                error = "unknown model " + std::string(value);
        } else if (arg == "--hours") {
            if (!ParseNumber(value, 0.05, 24.0, options.night.hours))
                error = "--hours takes 0.05 to 24";
        } else if (arg == "--duration") {
            int seconds = 0;
            // The clock is read first, then held against 180 and 86400 seconds, the same bounds
            // that --hours has as 0.05 and 24.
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
        } else if (arg == "--lose" || arg == "--hole") {
            // Both options share one syntax and one list; they differ in the kind stored with the
            // stretch, filled data or a hole in the time index.
            SynthNight::SynthLoss loss;
            if (!SynthNight::CNightGenerator::ParseLoss(std::string(value),
                                                        arg == "--lose" ? SynthNight::SynthLoss::Kind::Filled
                                                                        : SynthNight::SynthLoss::Kind::Hole,
                                                        loss))
                error = std::string(arg) + " takes FIRST+SECONDS in whole seconds";
            else
                options.night.losses.push_back(loss);
        } else if (arg == "--rate") {
            // The rates are kept by channel name, so a second --rate for the same channel replaces
            // the first.
            std::string name;
            int rateHz = 0;
            if (!SynthNight::CNightGenerator::ParseRate(std::string(value), name, rateHz))
                error = "--rate takes NAME=HZ, HZ 1 to " +
                        std::to_string(SynthNight::CNightGenerator::kHighestRateHz);
            else
                options.night.channelRatesHz[name] = rateHz;
        } else if (arg == "--patient-model") {
            options.patientModel = std::string(value);
        } else if (arg == "--source") {
            // The range check keeps the number within 17 bits, and IsKnownDataSource then picks
            // the valid codes among them.
            if (!ParseWhole(value, 0, 0x1FFFF, whole) || !IsKnownDataSource(whole))
                error = "--source takes 1 to 4, optionally + 0x10000";
            options.dataSource = static_cast<int>(whole);
        } else if (arg == "--stored-duration") {
            if (!ParseWhole(value, 0, 0x7FFFFFFF, whole))
                error = "--stored-duration takes whole seconds";
            options.storedDuration = static_cast<std::uint32_t>(whole);
        } else if (arg == "--analysis") {
            // The first name is the analysis that holds the scoring and the later ones are its
            // copies. analysisGiven tells them apart, as options.analysis has a default and is not
            // empty before the first --analysis. With A, B, A the third is refused as given twice,
            // because two analyses cannot share one folder.
            const std::string name(value);
            // A folder name below OUT, never a path.
            if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos)
                error = "--analysis takes a folder name";
            else if (!analysisGiven)
                options.analysis = name;
            else if (name == options.analysis ||
                     std::find(options.moreAnalyses.begin(), options.moreAnalyses.end(), name) !=
                         options.moreAnalyses.end())
                error = "--analysis " + name + " is given twice";
            else
                options.moreAnalyses.push_back(name);
            analysisGiven = true;
        } else if (arg == "--guid") {
            if (!ParseGuid(value, options.guid))
                error = "--guid takes a GUID of 8-4-4-4-12 hexadecimal digits";
        } else if (arg == "--sysdb") {
            options.sysDb = std::string(value);
            if (options.sysDb.empty())
                error = "--sysdb takes a file";
        } else if (arg == "--start") {
            options.start = std::string(value);
            if (!IsStudyTime(*options.start))
                error = "--start takes \"YYYY-MM-DD HH:MM:SS\"";
        } else if (arg == "--patient") {
            // Splits at the first equals sign, so the value may contain more of them: "Name=A=B"
            // gives the field Name and the text "A=B". Without an equals sign both parts are
            // empty.
            const std::size_t equals = value.find('=');
            const std::string field(value.substr(0, equals == std::string_view::npos ? 0 : equals));
            const std::string text(equals == std::string_view::npos ? "" : value.substr(equals + 1));
            if (!CPatientFields::IsValid(field, text))
                error = "--patient takes FIELD=VALUE, FIELD a patient column of --help and VALUE of its kind";
            else
                options.patientFields.emplace_back(field, text);
        } else if (arg == "--vtlt") {
            // MODE:TREAT:DIFF: then the change time, which holds colons itself.
            std::vector<int> numbers;
            std::size_t cut = std::string_view::npos;
            // Finds the third colon. In "1:0:3:2024-03-01 22:10:00" that is position 5, so "1:0:3"
            // goes to the number list and the rest is read as a time. With fewer than three colons
            // the search stops with `cut` at npos, which the test below checks before it cuts the
            // text.
            for (std::size_t from = 0, colons = 0; colons < 3; ++colons) {
                cut = value.find(':', from);
                if (cut == std::string_view::npos)
                    break;
                from = cut + 1;
            }
            ReportKitTest::VtltSpec snapshot;
            if (cut == std::string_view::npos || !ParseList(value.substr(0, cut), ':', numbers) ||
                numbers.size() != 3 || !IsStudyTime(std::string(value.substr(cut + 1)))) {
                error = "--vtlt takes \"MODE:TREAT:DIFF:YYYY-MM-DD HH:MM:SS\"";
            } else {
                snapshot = {numbers[0], numbers[1], numbers[2], std::string(value.substr(cut + 1))};
                options.script.vtlt.push_back(snapshot);
            }
        } else if (arg == "--seconds") {
            if (!ParseWhole(value, 0, kLongestNight, whole))
                error = "--seconds takes 0 to 86400";
            options.script.seconds = static_cast<int>(whole);
        } else if (arg == "--stages" || arg == "--spo2" || arg == "--pressure") {
            // The three lists have the same form, so a reference picks the target and one call
            // fills it.
            std::vector<int>& list = arg == "--stages" ? options.script.stages
                                     : arg == "--spo2" ? options.script.spo2
                                                       : options.script.pressure;
            if (!ParseList(value, ',', list))
                error = std::string(arg) + " takes whole numbers separated by commas";
        } else if (arg == "--event") {
            std::vector<int> numbers;
            // Start and length may not be negative, while type and subtype are taken as they are.
            // A whole day is 86400000 ms, which fits easily in an int.
            if (!ParseList(value, ':', numbers) || numbers.size() != 4 || numbers[2] < 0 || numbers[3] < 0)
                error = "--event takes TYPE:SUB:START_MS:DUR_MS";
            else
                options.script.events.push_back({numbers[0], numbers[1], numbers[2], numbers[3]});
        } else if (arg == "--position") {
            std::vector<int> numbers;
            // A run may be empty, with its end equal to its start, but it may not end before it
            // starts.
            if (!ParseList(value, ':', numbers) || numbers.size() != 3 || numbers[1] < 0 ||
                numbers[2] < numbers[1])
                error = "--position takes VALUE:START_MS:END_MS with START_MS <= END_MS";
            else
                options.script.positions.push_back({numbers[0], numbers[1], numbers[2]});
        } else if (arg == "--from") {
            options.fromNight = std::string(value);
            if (options.fromNight.empty())
                error = "--from takes a synth-night output folder";
        } else if (arg == "--cases") {
            if (!ParseWhole(value, 1, 50, whole))
                error = "--cases takes 1 to 50";
            options.cases = static_cast<int>(whole);
        } else {
            error = "unknown option " + std::string(arg);
        }
        // One check serves all options with a value, so a branch reports a failure just by setting
        // the text. Some branches store a value even then, which does no harm to a run because the
        // parse ends here.
        if (!error.empty())
            return Result::Usage;
    }
    // Comes before the next check, which sees haveRoot alone and could not tell --suite from
    // --root.
    if (options.suite && !options.root.empty()) {
        error = "give either --root OUT or --suite";
        return Result::Usage;
    }
    // Equal when both a root and OUT are given, or neither; exactly one of them is needed.
    if (haveRoot == !recordFolder.empty()) {
        error = haveRoot ? "give either --root OUT or OUT" : "--root OUT or OUT is required";
        return Result::Usage;
    }
    // From here on either a root or a record folder is known to be chosen, never both.
    if (!recordFolder.empty() && caseOption) {
        error = "the case options need --root";
        return Result::Usage;
    }
    // The truth is stored in the analysis "Default", so there has to be one. CDataRootMode::Run
    // looks at importTruth only inside that step and would otherwise ignore it without a word.
    if (options.importTruth && !options.defaultAnalysis) {
        error = "--import-truth needs --default-analysis";
        return Result::Usage;
    }
    // When both families are present the message names the record-folder option.
    if (haveRoot && (!folderOption.empty() || !contentOption.empty())) {
        error = (folderOption.empty() ? contentOption : folderOption) +
                " makes one record folder: give OUT, not --root";
        return Result::Usage;
    }
    if (!contentOption.empty() && !nightOption.empty()) {
        error =
            nightOption + " makes a synthetic night, " + contentOption + " a study of exactly what is given";
        return Result::Usage;
    }
    // --vtlt passes this check, as it is not a script option; snapshots may be added to a night
    // taken with --from.
    if (!options.fromNight.empty() && !scriptOption.empty()) {
        error = "--from takes the night's own content: not with --seconds, --stages, --event, --position, "
                "--spo2 or --pressure";
        return Result::Usage;
    }
    if (!options.fromNight.empty() && options.start) {
        error = "--from takes the start of the night's recording: not with --start";
        return Result::Usage;
    }
    // Content here includes --from, so the snapshots go with either kind of scripted study but not
    // with a synthetic night.
    if (!options.script.vtlt.empty() && contentOption.empty()) {
        error = "--vtlt needs content options or --from";
        return Result::Usage;
    }
    // The night's start is handed on in fields down to the minute, so other seconds would be lost.
    // The text has 19 characters, checked when the option was read, so position 17 is where its
    // seconds begin. A study with content may start at any second.
    if (options.start && contentOption.empty() && options.start->substr(17) != "00") {
        error = "--start of a synthetic night takes whole minutes";
        return Result::Usage;
    }
    // The earlier checks have ruled out content together with a root, so the order of these tests
    // hides no conflict.
    options.mode = haveRoot                 ? Mode::DataRoot
                   : !contentOption.empty() ? Mode::ScriptedStudy
                                            : Mode::RecordFolder;
    // For a record folder, root becomes the folder of the study itself. With --guid that is the
    // folder named by the GUID in braces below OUT; without it, OUT.
    if (!haveRoot)
        options.root = options.guid.empty() ? recordFolder : recordFolder / ("{" + options.guid + "}");
    // A scripted study is left out here and keeps its start as text in options.start, with its
    // seconds.
    if (options.start && options.mode == Mode::RecordFolder) {
        const auto start = VY7::Entity::StudyDateTime::FromText(*options.start);
        options.night.startYear = start.Year;
        options.night.startMonth = start.Month;
        options.night.startDay = start.Day;
        options.night.startHour = start.Hour;
        options.night.startMinute = start.Minute;
    }
    // The night is made to the second: synth-night rounds hours * 3600.
    if (options.durationSeconds)
        options.night.hours = *options.durationSeconds / 3600.0;
    return Result::Run;
}

} // namespace QEL::Tools::MakeStudy
