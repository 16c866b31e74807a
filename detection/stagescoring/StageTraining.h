#pragma once
// The stager's features and model inputs for its trainer (tools/stage-train):
// the same code that stages a night, so that a model is trained on exactly
// what it will see.

#include "detection/stagescoring/StageScoring.h"

#include <array>
#include <vector>

namespace QEL::StageScoring {

// EEG features first, then the EOG ones.
constexpr int kEegFeatures = 19;
constexpr int kEogFeatures = 3;
constexpr int kFeatures = kEegFeatures + kEogFeatures;
// W, N1, N2, N3, R.
constexpr int kClasses = 5;
constexpr int kClassCodes[kClasses] = {StageWake, StageN1, StageN2, StageN3, StageRem};

struct EpochFeatures {
    std::array<float, kFeatures> values{};
    // At least 10 s of EEG: the epoch is staged on its own.
    bool usable = false;
    // Both EOG channels were there.
    bool hasEog = false;
};

// The features of one epoch.
STAGESCORING_EXPORT EpochFeatures ComputeEpochFeatures(const StageEpochInput& epoch, int eegRate,
                                                       int eogRate);

// Inputs of the full model (EEG and EOG) or of the EEG-only one.
STAGESCORING_EXPORT int ModelInputCount(bool withEog);
// One row of inputs per epoch of the night, scaled over the usable epochs
// (for the full model, those with EOG).
STAGESCORING_EXPORT std::vector<std::vector<double>> ModelInputs(const std::vector<EpochFeatures>& night,
                                                                 bool withEog);

} // namespace QEL::StageScoring
