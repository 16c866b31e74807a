#pragma once
// The stager's features and model inputs for its trainer (tools/stage-train):
// the same code that stages a night, so that a model is trained on exactly
// what it will see.

#include "detection/stagescoring/StageScoring.h"

#include <array>
#include <vector>

namespace QEL::StageScoring {

// EEG features first, then the EOG ones.
constexpr int kEegFeatures = 20;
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

// The features of one epoch, computed into buffers kept from epoch to epoch
// (a night is some thousand epochs: nothing is allocated per epoch once the
// first has been seen at a rate).
class STAGESCORING_EXPORT CEpochFeatureExtractor {
public:
    CEpochFeatureExtractor();
    ~CEpochFeatureExtractor();
    CEpochFeatureExtractor(const CEpochFeatureExtractor&) = delete;
    CEpochFeatureExtractor& operator=(const CEpochFeatureExtractor&) = delete;

    EpochFeatures Compute(const StageEpochInput& epoch, int eegRate, int eogRate);

private:
    struct Work;
    Work* m_work;
};

// The features of one epoch (a one-off extractor).
STAGESCORING_EXPORT EpochFeatures ComputeEpochFeatures(const StageEpochInput& epoch, int eegRate,
                                                       int eogRate);

// Inputs of the full model (EEG and EOG) or of the EEG-only one.
STAGESCORING_EXPORT int ModelInputCount(bool withEog);

// Where the night's normalisation leans when the recording is short: the
// median and the scale (interquartile range / 1.349) of every feature over
// the training nights. Only features that read the same whatever the
// amplitude's scale (IsScaleFree) lean on them.
struct Population {
    std::array<double, kFeatures> median{};
    std::array<double, kFeatures> scale{};
};
STAGESCORING_EXPORT bool IsScaleFree(int feature);
// The population of a set of nights' epochs (usable ones; EOG features over
// the epochs with EOG).
STAGESCORING_EXPORT Population PopulationOf(const std::vector<const std::vector<EpochFeatures>*>& nights);

// One row of inputs per epoch of the recording: each feature robust-z-scored
// over the recording's usable epochs (for the full model, those with EOG),
// as it is and smoothed over a centred 7.5-min and a past 2-min window. The
// median and scale it is scored against are the recording's own, drawn
// towards the population's by 60 / (n + 60) for n such epochs for the
// scale-free features (a short excerpt says little of its sleeper but its
// relative powers still say what stage it is in), and for the others the
// z-score is shrunk by n / (n + 60) (their scale is the recording's own,
// an imported file's units included). Without `population` every feature
// is shrunk.
STAGESCORING_EXPORT std::vector<std::vector<double>>
ModelInputs(const std::vector<EpochFeatures>& night, bool withEog, const Population* population = nullptr);

} // namespace QEL::StageScoring
