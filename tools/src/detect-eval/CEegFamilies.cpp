/*
 * Turns the tool's EEG command-line options into one evaluation and its printed report. Option
 * fills an EegOptions, Run loads the truth stages and hands over to CStageFamily or CWaveFamily,
 * and Main wraps Run, turning its result into output and an exit code. Run does not check the
 * family name itself, so Is has to have accepted it first.
 */
#include "tools/src/detect-eval/CEegFamilies.h"

#include "tools/src/detect-eval/CStageFamily.h"
#include "tools/src/detect-eval/CWaveFamily.h"

#include <cstdio>
#include <cstdlib>

namespace QEL::Tools::DetectEval {

bool CEegFamilies::Is(const std::string& family) {
    return family == "stage" || family == "arousal" || family == "kcomplex" || family == "spindle";
}

bool CEegFamilies::Option(int argc, char** argv, int& i, EegOptions& options) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--eeg" && hasValue) {
        char* end = nullptr;
        const long code = std::strtol(argv[i + 1], &end, 10);
        // A value that is a number to its last character is a code and must lie in 256 to 65535,
        // so "1025" sets eeg while "70000" is refused. Text such as "C4-M1" leaves characters
        // unparsed and becomes the label; an empty value or one starting with '-' is refused, and
        // i then stays where it was.
        if (end != argv[i + 1] && *end == '\0') {
            if (code < 256 || code > 0xFFFF) {
                return false;
            }
            options.eeg = static_cast<std::uint32_t>(code);
        } else if (argv[i + 1][0] != '\0' && argv[i + 1][0] != '-') {
            options.eegLabel = argv[i + 1];
        } else {
            return false;
        }
        ++i;
        return true;
    }
    if (arg == "--features" && hasValue) {
        options.featuresCsv = argv[++i];
        return true;
    }
    if (arg == "--hypnogram" && hasValue) {
        options.hypnogram = argv[++i];
        return true;
    }
    if (arg == "--no-eog") {
        options.noEog = true;
        return true;
    }
    if (arg == "--epochs" && hasValue) {
        options.epochsCsv = argv[++i];
        return true;
    }
    return false;
}

int CEegFamilies::Run(const std::string& family, EvalContext& context, const std::filesystem::path& night,
                      const EegOptions& options, FamilyReport& report, std::string& error) {
    std::vector<int> hypnogram;
    // A file named by the option wins over the night's hypnogram.csv. With neither, the vector
    // stays empty and the run goes on; a file that is there but unreadable ends it.
    if (!options.hypnogram.empty()) {
        if (!CEegNight::LoadHypnogramFile(options.hypnogram, hypnogram, error)) {
            return 0;
        }
    } else if (std::filesystem::exists(night / "hypnogram.csv") &&
               !CEegNight::LoadHypnogram(night, hypnogram, error)) {
        return 0;
    }
    if (family == "stage") {
        StageFeedOptions feed;
        feed.eeg = options.eeg != 0 ? options.eeg : EegCodes::kC4M1;
        feed.noEog = options.noEog;
        feed.notchHz = context.options.notchHz;
        feed.keepFeatures = !options.featuresCsv.empty();
        feed.truthShiftMs = context.truthShiftMs;
        return CStageFamily::Run(context, hypnogram, feed, options.epochsCsv, options.featuresCsv, report,
                                 error);
    }
    // Any name other than the two tested here runs as arousal. The channel goes on as given, 0
    // included, whereas the stage branch above has already replaced 0 with C4-M1.
    const WaveKind kind = family == "spindle"    ? WaveKind::Spindle
                          : family == "kcomplex" ? WaveKind::KComplex
                                                 : WaveKind::Arousal;
    return CWaveFamily::Run(kind, context, hypnogram, options.eeg, report, error);
}

int CEegFamilies::Main(const std::string& family, EvalContext& context, const std::filesystem::path& night,
                       const EegOptions& options) {
    FamilyReport report;
    std::string error;
    if (!Run(family, context, night, options, report, error)) {
        std::fprintf(stderr, "detect-eval: %s\n", error.c_str());
        return 1;
    }
    std::fputs(CReportTable::Text(report).c_str(), stdout);
    return 0;
}

} // namespace QEL::Tools::DetectEval
