#pragma once
// The staging object behind the C interface: features per epoch as they
// come, the stages of the whole night decided when asked for.

#include "detection/stagescoring/StageTraining.h"

#include <vector>

namespace QEL::StageScoring {

class CStageScorer {
public:
    // 24 hours of epochs and one more.
    static constexpr int kMostEpochs = 24 * 120 + 1;

    bool SetRates(int eegRate, int eogRate, int epochs);
    bool Add(const StageEpochInput& epoch);
    const std::vector<int>& Codes();
    int Count() const { return static_cast<int>(m_features.size()); }

private:
    int m_eegRate = 250;
    int m_eogRate = 250;
    CEpochFeatureExtractor m_extractor;
    std::vector<EpochFeatures> m_features;
    std::vector<int> m_codes;
    bool m_decided = true;
};

// Stage indexes (W, N1, N2, N3, R) of a night's epochs from their features:
// the models' probabilities, then Viterbi over the usable epochs; an unusable
// epoch repeats the stage before it (W first).
std::vector<int> DecideStages(const std::vector<EpochFeatures>& night);

} // namespace QEL::StageScoring
