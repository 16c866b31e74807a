#pragma once
// The stager's trainer: synthetic nights from training seeds, fed as the
// staging pass feeds them, their epochs' model inputs against the truth
// hypnogram, a multinomial logistic regression for the full and the EEG-only
// model, and the stage priors and transitions for the Viterbi smoothing;
// written as the C++ source StageScoring compiles in. Deterministic: the same
// options give the same file, byte for byte.

#include <cstdint>
#include <string>
#include <vector>

namespace QEL::Tools::StageTrain {

struct TrainOptions {
    // Seeds kept for training; the evaluation nights (seeds 1, 2, 3) are never among them.
    std::vector<std::uint64_t> seeds = {101, 102, 103, 104, 105, 106, 107, 108};
    double hours = 8.0;
    bool varySubject = true;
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
