// detect-eval: runs one family of detection libraries over a synthetic night
// as the analysis passes run them and compares what they find with the
// events planted in the night. A test aid, not shipped.
// Exit codes: 0 done, 1 the night could not be evaluated, 2 usage.

#include "tools/src/detect-eval/CAnalysisTables.h"
#include "tools/src/detect-eval/CBadDataFamily.h"
#include "tools/src/detect-eval/CEegFamilies.h"
#include "tools/src/detect-eval/CEcgFamily.h"
#include "tools/src/detect-eval/CLegFamily.h"
#include "tools/src/detect-eval/CMappedSource.h"
#include "tools/src/detect-eval/CRecordingSource.h"
#include "tools/src/detect-eval/CReportTable.h"
#include "tools/src/detect-eval/CRespFamily.h"
#include "tools/src/detect-eval/CSnoreFamily.h"
#include "tools/src/detect-eval/CSpo2Family.h"
#include "tools/src/detect-eval/CTruthSet.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using namespace QEL::Tools::DetectEval;

namespace {

// One text serves both --help, on stdout, and Usage, on stderr. DETECT_EVAL_EEG_FAMILIES_HELP has
// to expand to string literals, because it is joined with its neighbours at compile time.
constexpr const char* kHelp =
    "usage: detect-eval resp|spo2|snore|baddata|leg|ecg NIGHT [options]\n"
    "       detect-eval stage|arousal|kcomplex|spindle NIGHT [--eeg CODE|LABEL] [--no-eog] [--epochs "
    "OUT.csv]\n"
    "                   [--features OUT.csv] [--hypnogram FILE]\n"
    "\n"
    "Runs one family of detection libraries over NIGHT, a recording folder written by\n"
    "tools/synth-night, as the automatic analysis runs them (the model's default channel\n"
    "table and channel selection, each channel's filter chain with its read-ahead, the\n"
    "default analysed range in one-hour blocks, the default rule rows unless given), and\n"
    "matches what they find one to one, by overlap, with the events planted in the\n"
    "night (events.csv beside the channel files).\n"
    "NIGHT may be any recording folder the suite opens, one imported from EDF included\n"
    "(tools/plugin-host edf-import): a model without default tables is analysed with the\n"
    "J8 Pro's, channels are given the codes the families look for by label (--channel,\n"
    "--eeg), and without truth files the rows count what is found.\n"
    "\n"
    "families:\n"
    "  resp      RespDetect: apneas and hypopneas; also the type of the matched apneas\n"
    "            and the AHI of truth and detection per hour of sleep\n"
    "  spo2      Spo2Detect: desaturations\n"
    "  snore     SnoreDetect: snores\n"
    "  baddata   BadDataDetect on every electrode channel and SpO2; prints the limits\n"
    // clang-format off
    DETECT_EVAL_EEG_FAMILIES_HELP
    // clang-format on
    "  leg       LegDetect: rows lm (each movement on its leg) and plm (series members);\n"
    "            the line \"plmi T D\", the PLM index of truth and detection per hour of sleep\n"
    "  ecg       EcgDetect as the R-wave, ECG event, HRV, PTT and ST passes run it (the ECG\n"
    "            read by the data-supply callback with the pass's pre-roll, the pulse told at\n"
    "            its real rate), against beats.csv, the cardiac events and st.csv: rows rpeak\n"
    "            (within 50 ms), sbeat, vbeat, tachycardia, bradycardia, pause, wide, narrow;\n"
    "            lines \"hrv S\" (share of 5-minute blocks whose SDNN and RMSSD lie within 5 %\n"
    "            and LF/HF within 10 % of the same computation on the true beats), \"ptt S\"\n"
    "            (share of 5-s blocks whose AvgPTT lies within 10 ms of the truth) and \"st S\"\n"
    "            (share of ST blocks within 25 uV of the planted level, blocks within 10 s of\n"
    "            an episode edge left out). Pan-Tompkins found 99.3 % of the beats of the\n"
    "            MIT-BIH arrhythmia database, and scorers of leg movements and cardiac events\n"
    "            disagree far more than these figures suggest: synthetic nights are far easier\n"
    "            than real ones\n"
    "\n"
    "options:\n"
    "  --od N             ODPercent, 1 to 10 (resp and spo2; default row 4)\n"
    "  --apn N --hyp N    APNDropThresh and HYPDropThresh, percent of the baseline that\n"
    "                     remains, 1 to 99 (default row 10 and 70)\n"
    "  --min S --max S    MinTime and MaxTime of respiratory events, 1 to 300 s (10, 150)\n"
    "  --no-spo2          score hypopneas on flow alone (the user went on without SpO2)\n"
    "  --sensibility N    snore Sensibility, 10 to 100 (default row 50)\n"
    "  --limits CODE:UPPER:LOWER ...\n"
    "                     bad-data limits of a channel in stored steps; several may follow\n"
    "  --notch 50|60      mains frequency of the study's notch (default 50)\n"
    "  --nn OUT.csv       ecg: also write the NN series the HRV used (block,time_ms,nn_ms)\n"
    "  --beats OUT.csv    ecg: also write each beat found with its label and the truth's\n"
    "                     (time_ms,truth,label,qrs_ms,similarity,premature,rr_ms,rr_after_ms)\n"
    "  --channel CODE=LABEL\n"
    "                     the recording's channel labelled LABEL (ignoring case; or the one\n"
    "                     label holding it) read as channel CODE, e.g. 1025=\"EEG Fpz-Cz\";\n"
    "                     several may be given\n"
    "  --truth NIGHT      the truth of NIGHT, the night a recording was made of (events.csv\n"
    "                     and hypnogram.csv there, e.g. a synth-night folder played by\n"
    "                     vy7-recorder into acq-headless), put on the recording's time by\n"
    "                     the times of day the two start at (the simulator's clock keeps\n"
    "                     the night's time of day, not its date)\n"
    "  --list             also list every planted event missed and every false detection\n"
    "                     (\"missed KIND START_MS DURATION_MS\", \"false ...\"), times from the\n"
    "                     recording start, for every family (beats at their R peak with\n"
    "                     duration 0, wrong epochs of stage as a missed and a false stage)\n"
    "  --help             this text\n"
    "\n"
    "output: the header\n"
    "  kind truth found matched sensitivity ppv f1 onset_ms mean_ms\n"
    "and one row per kind (apnea, hypopnea, obstructive, central, mixed, desaturation,\n"
    "snore; hum, pop, flat, clip, dropout), onset_ms and mean_ms being the median and\n"
    "the mean signed onset error (found minus planted) of the matched events: a\n"
    "tolerance that counts a match can hide a one-sided bias, the mean shows it; \"-\"\n"
    "where nothing is counted.\n"
    "\n"
    "Synthetic nights are far easier than real ones: human scorers agree on 93.9 % of\n"
    "respiratory events overall but only on 65.4 % of hypopneas (Rosenberg and Van Hout\n"
    "2014, J Clin Sleep Med 10:447-454). These figures show that the rules are built\n"
    "right, not how accurate the detectors are on patients.\n"
    "\n"
    "exit codes: 0 done, 1 the night could not be evaluated, 2 usage\n";

// Returns the exit code, so that a caller can leave main with "return Usage()".
int Usage() {
    std::fputs(kHelp, stderr);
    return 2;
}

// Parses a decimal number that must fill the whole text and lie within both bounds, which are
// included. On failure `value` is left untouched.
bool Whole(const char* text, int minimum, int maximum, int& value) {
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    // end == text means no digits were found, and a character left at end refuses "50x". A number
    // too large for long comes back as the largest or smallest long, which the bounds used here
    // refuse.
    if (end == text || *end != '\0' || parsed < minimum || parsed > maximum) {
        return false;
    }
    value = static_cast<int>(parsed);
    return true;
}

// Splits CODE:UPPER:LOWER at the first two colons: "1025:60000:5000" stores {60000, 5000} under
// 1025. The options change only once all three parts have parsed, so a refused text leaves no
// trace.
bool Limits(const std::string& text, EvalOptions& options) {
    const std::size_t a = text.find(':');
    // Without a first colon the search starts at npos and finds nothing, so both positions fail
    // the next test together.
    const std::size_t b = text.find(':', a == std::string::npos ? a : a + 1);
    if (a == std::string::npos || b == std::string::npos) {
        return false;
    }
    int code = 0;
    int upper = 0;
    int lower = 0;
    // A third colon ends up in the last part, where Whole refuses it. LOWER may be negative, UPPER
    // may not.
    if (!Whole(text.substr(0, a).c_str(), 1, 0xFFFF, code) ||
        !Whole(text.substr(a + 1, b - a - 1).c_str(), 0, 65535, upper) ||
        !Whole(text.substr(b + 1).c_str(), -65535, 65535, lower)) {
        return false;
    }
    // A later triple for the same code replaces the earlier one.
    options.limits[static_cast<std::uint32_t>(code)] = {upper, lower};
    return true;
}

} // namespace

// The arguments are parsed in full before a folder is opened, so a usage error returns 2 without
// touching the recording. Failures reported here after that return 1 with a message on stderr. The
// order then matters: open the recording, map its channels, look up the EEG label, load truth and
// tables, shift the truth, run the family.
int main(int argc, char** argv) {
    EvalOptions options;
    EegOptions eeg;
    EcgEvalOptions ecgOptions;
    std::string family;
    std::string night;
    std::string truthNight;
    std::vector<std::pair<std::uint32_t, std::string>> channels;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // The option branches test for the value in their own conditions. An option whose value is
        // missing or out of range therefore falls through to the later branches and, if none takes
        // it, to Usage.
        const bool hasValue = i + 1 < argc;
        int value = 0;
        // Acts as soon as it is reached, so a bad argument further left still ends in the usage
        // error.
        if (arg == "--help" || arg == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        } else if (arg == "--od" && hasValue && Whole(argv[i + 1], 1, 10, value)) {
            options.odPercent = value;
            // Steps over the value just read; without it the next round would take the number for
            // an argument of its own.
            ++i;
        } else if (arg == "--apn" && hasValue && Whole(argv[i + 1], 1, 99, value)) {
            options.apnDrop = value;
            ++i;
        } else if (arg == "--hyp" && hasValue && Whole(argv[i + 1], 1, 99, value)) {
            options.hypDrop = value;
            ++i;
        } else if (arg == "--min" && hasValue && Whole(argv[i + 1], 1, 300, value)) {
            options.minSeconds = value;
            ++i;
        } else if (arg == "--max" && hasValue && Whole(argv[i + 1], 1, 300, value)) {
            options.maxSeconds = value;
            ++i;
        } else if (arg == "--sensibility" && hasValue && Whole(argv[i + 1], 10, 100, value)) {
            options.sensibility = value;
            ++i;
        } else if (arg == "--notch" && hasValue && Whole(argv[i + 1], 50, 60, value) &&
                   (value == 50 || value == 60)) {
            // The range 50 to 60 alone would let 55 through, which is why the condition also
            // compares with the two allowed values.
            options.notchHz = value;
            ++i;
        } else if (CEegFamilies::Option(argc, argv, i, eeg)) {
            // Tried whatever the family is: Option is not told it, and the family may come later
            // on the command line.
            continue;
        } else if (arg == "--nn" && hasValue) {
            ecgOptions.nnOut = argv[++i];
        } else if (arg == "--beats" && hasValue) {
            ecgOptions.beatsOut = argv[++i];
        } else if (arg == "--channel" && hasValue) {
            const std::string mapping = argv[++i];
            const std::size_t equals = mapping.find('=');
            // Refuses a mapping without '=' or with nothing after it: in "1025=" the sign is at 4
            // and the length is 5. Just the first '=' splits, so a label may contain others.
            if (equals == std::string::npos || equals + 1 >= mapping.size() ||
                !Whole(mapping.substr(0, equals).c_str(), 1, 0xFFFF, value)) {
                return Usage();
            }
            // Only collected for now, as the recording they refer to is opened after the loop.
            channels.emplace_back(static_cast<std::uint32_t>(value), mapping.substr(equals + 1));
        } else if (arg == "--truth" && hasValue) {
            truthNight = argv[++i];
        } else if (arg == "--list") {
            options.list = true;
        } else if (arg == "--no-spo2") {
            options.noSpo2 = true;
        } else if (arg == "--limits" && hasValue && Limits(argv[i + 1], options)) {
            // The first step moves onto the triple the condition has already parsed; the loop then
            // takes arguments until one starts with '-'. A NIGHT placed right after the triples
            // would be parsed as a limit and end in Usage, so it has to come before --limits or
            // after another option.
            for (++i; i + 1 < argc && argv[i + 1][0] != '-'; ++i) {
                if (!Limits(argv[i + 1], options)) {
                    return Usage();
                }
            }
        } else if (family.empty() && (arg == "resp" || arg == "spo2" || arg == "snore" || arg == "baddata" ||
                                      arg == "leg" || arg == "ecg" || CEegFamilies::Is(arg))) {
            // Taken once. A second family word is read as the night: "resp leg" runs resp over the
            // folder "leg".
            family = arg;
        } else if (!family.empty() && night.empty() && !arg.empty() && arg[0] != '-') {
            // The night counts only after the family, and a third plain word ends in Usage.
            night = arg;
        } else {
            return Usage();
        }
    }
    if (family.empty() || night.empty()) {
        return Usage();
    }
    // Checked after the loop because the family and --truth may come in either order.
    if (!truthNight.empty() && family == "ecg") {
        std::fputs("detect-eval: the ecg family reads its beats from NIGHT; --truth is not for it\n", stderr);
        return 2;
    }

    // Declared before the mapped source built on it, so it is also destroyed after it.
    CRecordingSource recording;
    if (!recording.Open(night)) {
        std::fprintf(stderr, "detect-eval: %s holds no readable recording\n", night.c_str());
        return 1;
    }
    std::string error;
    CMappedSource source(recording);
    for (const auto& [code, label] : channels) {
        // The first mapping that fails ends the run, and its code is not analysed under a wrong or
        // absent channel.
        if (!source.Map(code, label, error)) {
            std::fprintf(stderr, "detect-eval: %s\n", error.c_str());
            return 1;
        }
    }
    // The label is looked up in the mapped source, after all mappings are in place. The code found
    // replaces one set before; 0 means that no single channel matches.
    if (!eeg.eegLabel.empty() && (eeg.eeg = source.CodeOfLabel(eeg.eegLabel)) == 0) {
        std::fprintf(stderr, "detect-eval: no single channel of the recording is labelled \"%s\"\n",
                     eeg.eegLabel.c_str());
        return 1;
    }
    CTruthSet truth;
    CAnalysisTables tables;
    // Without --truth the night carries its own truth.
    const std::string truthFolder = truthNight.empty() ? night : truthNight;
    // Missing truth files do not fail here, since Load refuses only a malformed events.csv. If it
    // fails, the tables are not loaded and the message is the truth's.
    if (!truth.Load(truthFolder, error) || !tables.LoadOrDefault(source.DeviceType(), error)) {
        std::fprintf(stderr, "detect-eval: %s\n", error.c_str());
        return 1;
    }
    std::int64_t truthShiftMs = 0;
    if (!truthNight.empty()) {
        // The played night is opened just for its start time; its samples are not analysed.
        CRecordingSource played;
        if (!played.Open(truthNight)) {
            std::fprintf(stderr, "detect-eval: %s holds no readable recording\n", truthNight.c_str());
            return 1;
        }
        // The recorder simulator's clock keeps the night's time of day, not its date.
        constexpr std::int64_t kDayMs = 86400000;
        // The starts are in days, so the difference times kDayMs is in ms; rounding removes the
        // fraction left by floating point.
        const std::int64_t apart = std::llround((recording.DeviceStart() - played.DeviceStart()) * kDayMs);
        // In C++ the remainder keeps the sign of the dividend, so a day is added and the remainder
        // taken again, which gives 0 to 86399999. A recording dated one day less 2 s before the
        // played night has apart = -86398000, which becomes 2000.
        truthShiftMs = (apart % kDayMs + kDayMs) % kDayMs;
        // Just the events are moved. The hypnogram stays on the played night's time, which is why
        // the shift also goes into the context.
        truth.MoveEarlier(truthShiftMs);
        std::printf("truth of %s, %lld ms on\n", truthNight.c_str(), static_cast<long long>(truthShiftMs));
    }
    if (!tables.IsOwnModel()) {
        std::printf("model %#x has no default tables: those of the J8 Pro\n", source.DeviceType());
    }
    if (!truth.HasEvents()) {
        std::printf("no events.csv: nothing planted to match\n");
    }
    // The context refers to source, truth and tables but copies the options, so a change made to
    // `options` after this point would not reach the families.
    EvalContext context{source, truth, tables, options, truthShiftMs};
    FamilyReport report;
    if (CEegFamilies::Is(family)) {
        // These families get the truth folder and their own options, and their return value
        // becomes the exit code as it is. The report above is not passed to them.
        return CEegFamilies::Main(family, context, truthFolder, eeg);
    }
    // The beats come from NIGHT itself, not from a separate truth folder.
    ecgOptions.folder = night;
    // The last branch can only be baddata: the parser accepts no other word, and the EEG families
    // have already returned. A family added to the parser needs its own branch here, or it would
    // run as baddata.
    const int done = family == "leg"     ? CLegFamily::Run(context, report, error)
                     : family == "ecg"   ? CEcgFamily::Run(context, ecgOptions, report, error)
                     : family == "resp"  ? CRespFamily::Run(context, report, error)
                     : family == "spo2"  ? CSpo2Family::Run(context, report, error)
                     : family == "snore" ? CSnoreFamily::Run(context, report, error)
                                         : CBadDataFamily::Run(context, report, error);
    if (!done) {
        std::fprintf(stderr, "detect-eval: %s\n", error.c_str());
        return 1;
    }
    // Printed only after the family has succeeded, so a failed run leaves no partial table on
    // stdout.
    std::fputs(CReportTable::Text(report).c_str(), stdout);
    return 0;
}
