#pragma once
// The stager's trainer: synthetic nights from training seeds, with and
// without the background of real nights, fed as the staging pass feeds them
// (the full model on C4-M1 with both EOG channels, the EEG-only one on
// C4-M1, F4-M1 and O2-M1), their epochs' model inputs against the truth
// hypnogram, whole nights and short stretches of them taken as recordings
// of their own, a multinomial logistic regression for the full and the
// EEG-only model, and the stage priors and transitions for the Viterbi smoothing;
// written as the C++ source StageScoring compiles in. Deterministic: the same
// options give the same file, byte for byte.

#include <cstdint>
#include <string>
#include <vector>

namespace QEL::Tools::StageTrain {

struct TrainOptions {
    // Seeds kept for training; the evaluation nights (seeds 1, 2, 3) are never among them.
    std::vector<std::uint64_t> seeds = {101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112};
    double hours = 8.0;
    bool varySubject = true;
    // Every second night (the second, fourth ... seed) with the background of
    // real nights (--rich-background), the others without.
    bool mixBackground = true;
    // Besides each whole night, its stretches of each of these many epochs
    // as recordings of their own (a recording normalises over itself: a
    // 5-minute excerpt and a 2-hour nap lean on the population differently);
    // empty: whole nights only.
    std::vector<int> excerpts = {10, 240};
    // Each EEG derivation of each night through a first-order low-pass at a
    // corner drawn from the seed (20 to 100 Hz, even on a log scale): amplifiers,
    // filters and montages tilt a spectrum differently, and no feature should
    // be read as if its tilt were fixed.
    bool tilt = true;
    // Gradient-descent steps and L2 penalty of the regression.
    int steps = 1500;
    double penalty = 1e-3;
};

class CStageTrainer {
public:
    // The model source into `text`; 0 with a message when a night fails.
    static int Train(const TrainOptions& options, std::string& text, std::string& error);
};

} // namespace QEL::Tools::StageTrain
