#pragma once
// detect-eval's EEG families: sleep staging (stage), arousals (arousal),
// K-complexes (kcomplex) and spindles (spindle), their options and their
// place in the tool's help.

#include "tools/src/detect-eval/CReportTable.h"
#include "tools/src/detect-eval/EvalContext.h"

#include <cstdint>
#include <filesystem>
#include <string>

// The families' lines of the tool's help.
#define DETECT_EVAL_EEG_FAMILIES_HELP                                                                        \
    "  stage     StageScoring on C4-M1 (or --eeg) with EOG 2306 and 2562, as the staging pass\n"             \
    "            feeds it; one row per stage (truth, predicted, correct, recall, precision,\n"               \
    "            F1), the 5 x 5 confusion matrix and \"accuracy A kappa K\" (Cohen's kappa);\n"              \
    "            each fed epoch is compared with the truth epoch that holds its midpoint\n"                  \
    "  arousal   Arousal on the arousal channel (C4-M1 unless --eeg), 16-35 Hz coefficients\n"               \
    "  kcomplex  KComplexDetect on C4-M1 (or --eeg), 0.5-2 Hz coefficients\n"                                \
    "  spindle   SpindleDetect on C4-M1 (or --eeg), 0.5-35 Hz coefficients\n"                                \
    "            Events are kept only in epochs the truth hypnogram does not score W, as the\n"              \
    "            passes keep them by the stored stages. Spindle bounds are matched where the\n"              \
    "            planted trains cross half their peak, and the line \"spindle bounds: mean onset\n"          \
    "            error O ms, mean end error E ms\" follows. A recording too short for one 30-s\n"            \
    "            piece is refused (exit 1).\n"                                                               \
    "  --eeg CODE|LABEL  the EEG channel by code (default 1025, C4-M1; 1537 is F4-M1) or by label\n"         \
    "  --no-eog          stage without the EOG channels (the EEG-only model)\n"                              \
    "  --epochs OUT.csv  stage: also write epoch,truth,predicted (0 W, 1 N1, 2 N2, 3 N3, 4 R)\n"             \
    "  --features OUT.csv stage: also write every epoch's features (epoch,truth,predicted,f0...)\n"          \
    "  --hypnogram FILE  the truth stages from FILE: hypnogram.csv's form or an EDF+ file\n"                 \
    "                    scored by annotations (\"Sleep stage W\", \"1\" to \"4\", \"R\"); without it\n"     \
    "                    and without the night's hypnogram.csv, stage counts the epochs called\n"            \
    "                    each stage and the others keep every event\n"                                       \
    "  Synthetic nights are far easier than real ones: on real nights human scorers agree\n"                 \
    "  on 82.6 % of epochs (Rosenberg and Van Hout 2013), the best open stager reaches about\n"              \
    "  87.5 % (Vallat and Walker 2021), a single-EEG stager kappa 0.74, the A7 spindle\n"                    \
    "  detector F1 0.70 (Lacourse et al. 2019) and the best arousal detector of the\n"                       \
    "  PhysioNet/CinC 2018 challenge an AUPRC of 0.54. These figures show that the methods\n"                \
    "  are wired right, not their clinical accuracy.\n"

namespace QEL::Tools::DetectEval {

struct EegOptions {
    // 0: the family's default channel.
    std::uint32_t eeg = 0;
    // The EEG channel by its label instead (resolved by the caller into `eeg`).
    std::string eegLabel;
    bool noEog = false;
    std::string epochsCsv;
    // stage: also every fed epoch's features (epoch,truth,predicted,f0,...).
    std::string featuresCsv;
    // The truth hypnogram from elsewhere (CSV or EDF+ annotations); empty:
    // the night folder's hypnogram.csv when there is one.
    std::string hypnogram;
};

class CEegFamilies {
public:
    static bool Is(const std::string& family);
    // Takes the option at argv[i] (and its value) when it is one of these
    // families'; false otherwise (also for a malformed value).
    static bool Option(int argc, char** argv, int& i, EegOptions& options);
    static int Run(const std::string& family, EvalContext& context, const std::filesystem::path& night,
                   const EegOptions& options, FamilyReport& report, std::string& error);
    // Runs the family and prints its report (or the error): the tool's exit code.
    static int Main(const std::string& family, EvalContext& context, const std::filesystem::path& night,
                    const EegOptions& options);
};

} // namespace QEL::Tools::DetectEval
