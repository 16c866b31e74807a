// synth-night: writes one synthetic night with known events as a recording
// folder of the suite, with its ground truth beside it, and optionally as an
// EDF+ file. Deterministic: the same options give byte-identical output.
// Exit codes: 0 done, 1 the night could not be written, 2 usage.

#include "tools/src/synth-night/CEdfWriter.h"
#include "tools/src/synth-night/CNightGenerator.h"
#include "tools/src/synth-night/CRecordingWriter.h"
#include "tools/src/synth-night/CSynthChannelSet.h"
#include "tools/src/synth-night/CTruthWriter.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace QEL::Tools::SynthNight;

namespace {

// The text goes out through fputs and not printf, so its % signs need no escaping. The limits
// quoted in it are checked apart from it, in main and the parsers main calls, so a changed range
// has to be changed in both places. Worked examples of the code formulas: wake is 2 << 8 | 2 =
// 514, REM is 516, and a hypopnea, 5/4, is 5 << 8 | 4 = 1284.
constexpr const char* kHelp =
    "usage: synth-night [options] OUT\n"
    "       synth-night [options] --edf FILE [OUT]\n"
    "\n"
    "Writes one synthetic night as a recording folder OUT (channel files, time index and\n"
    "channel list of the recording store) with its ground truth beside the channel files.\n"
    "\n"
    "options:\n"
    "  --model NAME     recorder model whose default channel table gives the channels,\n"
    "                   rates and scaling (J8, J8Plus, J8Elite, J8Pro, RQ600A, RQ600B,\n"
    "                   RQ1000C; default J8Pro); ventilator channels are left out\n"
    "  --hours H        length of the night, 0.05 to 24 (default 8)\n"
    "  --seed N         random seed (default 1); the same options give the same bytes\n"
    "  --ahi X          apneas and hypopneas per hour of sleep, 0 to 100 (default 10)\n"
    "  --plmi X         periodic leg movements per hour of sleep, 0 to 150 (default 5)\n"
    "  --bad-data       add bad-data stretches: mains hum, electrode pops, flat and\n"
    "                   clipped signal on electrode channels (about 3 an hour; pops of\n"
    "                   600 to 1200 uV not on the ECG, whose bad-data limit lies far\n"
    "                   above them), and SpO2\n"
    "                   probe dropouts (value 0 for 10 to 60 s, one every two hours, never\n"
    "                   inside a desaturation)\n"
    "  --mains-hz F     frequency of the mains hum, 50 or 60 (default 50)\n"
    "  --rate NAME=HZ   draw the channel NAME (its name in the model's table, e.g. LL-RA)\n"
    "                   at HZ samples per second, 1 to 4096, as a file from elsewhere may\n"
    "                   bring it; repeatable\n"
    "  --vary-subject   draw the sleeper's traits from the seed, as people differ: alpha\n"
    "                   frequency 8.5 to 11.5 Hz, overall EEG amplitude x 0.7 to 1.3,\n"
    "                   spindle frequency -1 to +1 Hz and density x 0.7 to 1.4, delta\n"
    "                   amplitude x 0.8 to 1.25, eye movement amplitude x 0.7 to 1.3\n"
    "                   (off: every night has the same traits; arousals always carry beta\n"
    "                   activity, 16 to 30 Hz, 8 to 15 uV, with an abrupt onset)\n"
    "  --rich-background  EEG background that is no scored event, drawn from the seed:\n"
    "                   sigma bursts too short (under 0.5 s) or too weak (under half a\n"
    "                   spindle) to be spindles in N2 and N3 (3 a minute), isolated round\n"
    "                   slow waves smaller than K-complexes in N2 (2 a minute), alpha\n"
    "                   bursts in REM and N1 (1 a minute), vertex waves in N1 (1 a minute),\n"
    "                   movement (1 every 2 minutes) and sweat artefacts in wake; and what\n"
    "                   real nights show: wake with the eyes open about half of the time\n"
    "                   (alpha mostly gone, saccades and blinks on the EOG and, weaker, on\n"
    "                   the frontal and central EEG, muscle), alpha back in N1 in stretches\n"
    "                   over 10 to 45 % of the epoch, attenuated to a fifth to under a third\n"
    "                   of wake's, REM's alpha 1 to 2 Hz slower than wake's, delta of 20 to\n"
    "                   33 uV in N2 over up to 30 % of the epoch, breath depth and belts\n"
    "                   varying about twice as much breath to breath with a sigh every few\n"
    "                   minutes; off by default (it changes the night's samples)\n"
    "  --cardiac-events add about two an hour each of sinus tachycardia (100-130 bpm for\n"
    "                   30-120 s, gradual onset), bradycardia (35-38 bpm for 30-90 s),\n"
    "                   pauses (RR 3.5-6 s), wide-complex runs (4-12 V beats at 140-180\n"
    "                   bpm, QRS about 170 ms), narrow-complex runs (6-30 S beats at\n"
    "                   140-180 bpm, abrupt start and end) and isolated premature S beats;\n"
    "                   ST episodes (+-100 to 250 uV for 1-5 min, st.csv); a pulse wave\n"
    "                   with a clear foot whose transit time shortens by 20-40 ms during\n"
    "                   arousals and the 15 s after respiratory events. Sinus rhythm stays\n"
    "                   within 50-78 bpm outside them. Off by default: nights without it\n"
    "                   are unchanged\n"
    "  --ecg-artefacts-before-ectopy  with --cardiac-events: a 10-s clip or flat stretch\n"
    "                   of the ECG (bad data, drawn as --bad-data draws them) ending 0.2 to\n"
    "                   2.6 s before each wide run, narrow run and isolated S beat\n"
    "  --ecg-hum-over-runs HZ,STEPS  with --cardiac-events: a sine of HZ (10 to 100) and\n"
    "                   a peak of STEPS stored steps (1 to 5000) on the ECG from 15 s before\n"
    "                   to 25 s after each wide and narrow run, as mains hum rising and\n"
    "                   falling over a second at its ends; not bad data (no event is scored\n"
    "                   for it)\n"
    "  --edf FILE       also write the night as EDF+ with the truth as annotations\n"
    "  --edf-steps-per-uv N  the EDF file's EEG and EOG at N digital steps per uV, 0.1 to\n"
    "                   100 (default 1): digital values x N, physical range / N, the same\n"
    "                   signal at another step, as other recorders write it (values beyond\n"
    "                   +-32767/N uV clip)\n"
    "  --help           this text\n"
    "\n"
    "ground truth in OUT:\n"
    "  hypnogram.csv    epoch,start_ms,stage,stage_code,position\n"
    "                   one row per 30-s epoch from 1; stage W, N1, N2, N3 or R; stage_code\n"
    "                   = 2 << 8 | stage number (W 2, R 4, N1 6, N2 7, N3 8); position is\n"
    "                   the body-position value (1 prone, 2 supine, 4 left, 5 right)\n"
    "  events.csv       type,subtype,event_code,channel,start_ms,duration_ms,name,detail\n"
    "                   one row per scored event, by start; event_code = type << 8 |\n"
    "                   subtype; channel is the channel code it is scored on; times in ms\n"
    "                   from the recording start. Types and subtypes:\n"
    "                     1/1 bad data          3/1 arousal           4/1 SpO2 desaturation\n"
    "                     5/1 obstructive apnea 5/2 central apnea     5/3 mixed apnea\n"
    "                     5/4 hypopnea          6/1 snore             8/1 left leg movement\n"
    "                     7/1 bradycardia       7/2 tachycardia       7/5 wide-complex run\n"
    "                     7/6 narrow-complex run 7/7 heart pause (with --cardiac-events)\n"
    "                     8/2 right leg movement 8/3 periodic leg movement (one row each;\n"
    "                     a third of the series move both legs, the second within 0.3 s)\n"
    "                     10/1 K-complex        10/2 spindle          11/1 rapid eye movement\n"
    "                     11/2 slow eye movement\n"
    "                   detail, by type (empty for the others):\n"
    "                     desaturation  initial|lowest|last: whole percent as stored, the\n"
    "                                   baseline at the start of the fall, the nadir and\n"
    "                                   the value where the recovery is back within 1 %\n"
    "                                   of the baseline (the event ends there)\n"
    "                     respiratory   flow drop %|desaturation %: the drop measured by\n"
    "                                   the AASM baseline rule (mean peak excursion of the\n"
    "                                   breaths in the event against that of the stable\n"
    "                                   breaths of the two minutes before), and the depth\n"
    "                                   of the event's own desaturation (0: none)\n"
    "                     bad data      the artefact: hum, pop, flat, clip or dropout (SpO2)\n"
    "  beats.csv        time_ms,label,rr_ms,ptt_ms (models with an ECG channel)\n"
    "                   one row per heart beat: R peak in ms from the recording start,\n"
    "                   label N, S (premature narrow) or V (ventricular), the interval\n"
    "                   from the beat before (0 for the first), and the delay from the R\n"
    "                   peak to the foot of the pulse wave (by the intersecting tangents)\n"
    "  st.csv           start_ms,duration_ms,shift_uv (with --cardiac-events): the ST\n"
    "                   episodes, the shift of the ST segment against the isoelectric line\n"
    "\n"
    "exit codes: 0 done, 1 the night could not be written, 2 usage\n";

// Hands back exit code 2 so that main can end with return Usage() at whichever argument it
// rejects. A requested --help goes another way: stdout and code 0.
int Usage() {
    std::fputs(kHelp, stderr);
    return 2;
}

// Accepts text only when strtod consumes all of it and the result lies within minimum and maximum,
// both included. An empty string leaves end at text and fails, 8h stops at the h and fails, and
// nan fails because its comparisons are false. value is overwritten before the checks, so after a
// false return it may hold a number out of range; the callers then stop with Usage.
bool ParseNumber(const char* text, double minimum, double maximum, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && value >= minimum && value <= maximum;
}

} // namespace

// Reads the options, plans the night with Prepare, opens the outputs, renders into them second by
// second and closes them before the truth files are written. No output is opened until the options
// are parsed and the plan stands, so a usage error or an impossible plan ends the run before
// either writer is used.
int main(int argc, char** argv) {
    SynthOptions options;
    std::filesystem::path folder;
    std::filesystem::path edf;
    // A branch that takes a value reads it with ++i, which also moves the loop past it. The value
    // is taken even if it begins with a dash, so --ahi -5 reaches ParseNumber and fails there on
    // the range. A repeated single-value option keeps its last value.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // False for the last argument. An option that needs a value then matches no branch of its
        // own and, as it starts with a dash, ends in the final else, which prints the usage.
        const bool hasValue = i + 1 < argc;
        double number = 0.0;
        // Answered at once, without reading the arguments after it; a bad argument before it has
        // already ended the run with code 2.
        if (arg == "--help" || arg == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        } else if (arg == "--model" && hasValue) {
            options.deviceType = CSynthChannelSet::DeviceTypeOfModel(argv[++i]);
            // A device type of 0 means that the name is unknown. i already stands on the value
            // here, so argv[i] in the message is the rejected name and not --model.
            if (options.deviceType == 0) {
                std::fprintf(stderr, "synth-night: unknown model %s\n", argv[i]);
                return Usage();
            }
        } else if (arg == "--hours" && hasValue) {
            if (!ParseNumber(argv[++i], 0.05, 24.0, options.hours))
                return Usage();
        } else if (arg == "--seed" && hasValue) {
            // The seed must be a whole number: 1.5 truncates to 1, differs from it and is refused,
            // while 1e3 passes as 1000. The limit of 9.0e15 lies below 2^53, about 9.007e15, so
            // each whole number in the range has its own exact double. The range test runs first,
            // which keeps the cast to long long defined.
            if (!ParseNumber(argv[++i], 0, 9.0e15, number) ||
                number != static_cast<double>(static_cast<long long>(number)))
                return Usage();
            options.seed = static_cast<std::uint64_t>(number);
        } else if (arg == "--ahi" && hasValue) {
            if (!ParseNumber(argv[++i], 0, 100, options.ahi))
                return Usage();
        } else if (arg == "--plmi" && hasValue) {
            if (!ParseNumber(argv[++i], 0, 150, options.plmi))
                return Usage();
        } else if (arg == "--mains-hz" && hasValue) {
            // The range alone would let 55 through; the two comparisons after it leave just 50 and
            // 60, so the cast to int loses nothing.
            if (!ParseNumber(argv[++i], 50, 60, number) || (number != 50 && number != 60))
                return Usage();
            options.mainsHz = static_cast<int>(number);
        } else if (arg == "--rate" && hasValue) {
            std::string name;
            int rateHz = 0;
            if (!CNightGenerator::ParseRate(argv[++i], name, rateHz))
                return Usage();
            // Keyed by channel name, so naming the same channel twice keeps the later rate.
            // Whether the model has such a channel is not checked here, since --model may still
            // follow; Prepare fails if it has none.
            options.channelRatesHz[name] = rateHz;
        } else if (arg == "--cardiac-events") {
            options.cardiacEvents = true;
        } else if (arg == "--ecg-artefacts-before-ectopy") {
            options.ecgArtefactsBeforeEctopy = true;
        } else if (arg == "--ecg-hum-over-runs" && hasValue) {
            const std::string text = argv[++i];
            const std::size_t comma = text.find(',');
            // For 60,300 the comma is at index 2, which gives 60 as the frequency and 300 as the
            // peak. The npos test must stay first: npos + 1 wraps to 0, so a plain 60 would
            // otherwise pass as both frequency and peak. A second comma, as in 60,300,5, fails
            // because ParseNumber refuses leftover text.
            if (comma == std::string::npos ||
                !ParseNumber(text.substr(0, comma).c_str(), 10, 100, options.ecgRunHumHz) ||
                !ParseNumber(text.substr(comma + 1).c_str(), 1, 5000, options.ecgRunHumSteps))
                return Usage();
        } else if (arg == "--bad-data") {
            options.badData = true;
        } else if (arg == "--vary-subject") {
            options.varySubject = true;
        } else if (arg == "--rich-background") {
            options.richBackground = true;
        } else if ((arg == "--lose" || arg == "--hole") && hasValue) {
            SynthLoss loss;
            // Both options share one parser and differ in the kind handed to it. Each use adds one
            // loss to the list. Its place in the night and against the other losses cannot be
            // judged yet, because --hours or another loss may still follow; Prepare rejects such
            // conflicts.
            if (!CNightGenerator::ParseLoss(
                    argv[++i], arg == "--lose" ? SynthLoss::Kind::Filled : SynthLoss::Kind::Hole, loss))
                return Usage();
            options.losses.push_back(loss);
        } else if (arg == "--edf" && hasValue) {
            edf = argv[++i];
        } else if (arg == "--edf-steps-per-uv" && hasValue) {
            if (!ParseNumber(argv[++i], 0.1, 100, options.edfEegStepsPerMicrovolt))
                return Usage();
        } else if (!arg.empty() && arg[0] != '-' && folder.empty()) {
            // Taken only while folder is empty, so a second plain argument falls through to the
            // usage, as does an empty one. The empty test on arg also has to precede arg[0].
            folder = arg;
        } else {
            return Usage();
        }
    }
    // Either output alone is enough. With --edf alone folder stays empty, which the steps below
    // take as the sign to skip the recording and its truth files.
    if (folder.empty() && edf.empty())
        return Usage();

    CNightGenerator generator(options);
    // Has to come before the writers open, since both take the channel list and the EDF writer
    // also the plan. A failure gives code 1 and not 2 even if an option caused it: these conflicts
    // show only once the channel table and the length of the night are known.
    if (!generator.Prepare()) {
        std::fprintf(stderr,
                     "synth-night: the model has no default channel table, no channel a --rate names, or a "
                     "loss lies outside the night or touches another\n");
        return 1;
    }
    CRecordingWriter recording;
    if (!folder.empty() && !recording.Open(folder, generator.GetChannels(), options)) {
        std::fprintf(stderr, "synth-night: cannot create a recording in %s (is one there already?)\n",
                     folder.string().c_str());
        return 1;
    }
    CEdfWriter edfWriter;
    // The plan is passed here because the EDF file carries the truth as annotations; the recording
    // folder gets its truth from CTruthWriter at the end.
    if (!edf.empty() && !edfWriter.Open(edf, generator.GetChannels(), options, generator.GetPlan())) {
        std::fprintf(stderr, "synth-night: cannot write %s\n", edf.string().c_str());
        return 1;
    }
    // The callback's result tells Render whether the second was written. An output that was not
    // asked for counts as written, and its writer is not touched. If the recording fails, the EDF
    // writer is not called for that second. edfWriter gets no second number, so it depends on the
    // calls coming in time order.
    const int rendered = generator.Render([&](int second, const auto& samples) {
        return (folder.empty() || recording.WriteSecond(second, samples)) &&
               (edf.empty() || edfWriter.WriteSecond(samples));
    });
    // Both writers are closed before any result is looked at, so a failure in one does not skip
    // closing the other. Close runs on recording even when it was never opened and has to return
    // nonzero then, or each EDF-only run would end with code 1.
    const int recordingClosed = recording.Close();
    const int edfClosed = edf.empty() ? 1 : edfWriter.Close();
    // The || chain reaches the truth files only after rendering and both closes have succeeded, so
    // a night that failed earlier gets no ground truth. A run without a folder skips them.
    if (!rendered || !recordingClosed || !edfClosed ||
        (!folder.empty() && !CTruthWriter::Write(folder, generator.GetPlan()))) {
        std::fprintf(stderr, "synth-night: writing the night failed\n");
        return 1;
    }
    return 0;
}
