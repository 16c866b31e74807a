/*
 * Collects one set of features per epoch and turns the whole night into stage codes on request.
 * SetRates fixes the rates that Add checks and passes to the extractor; Codes hands the kept
 * features to DecideStages and translates its class indexes. DecideStages scores each usable epoch
 * with a linear model, then picks the most likely sequence of stages. Since that choice spans the
 * night, a later epoch can change the codes of earlier ones.
 */
#include "detection/stagescoring/internal/CStageScorer.h"

#include "detection/stagescoring/internal/StageModelData.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace QEL::StageScoring {

namespace {

// Log probabilities of the classes for one row of inputs.
void Posterior(const double* weights, const std::vector<double>& row, double* out) {
    // The row's length sets the stride through the weights, so it must equal the input count the
    // model was trained with.
    const std::size_t inputs = row.size();
    double top = -std::numeric_limits<double>::infinity();
    for (int c = 0; c < kClasses; ++c) {
        const double* w = weights + c * (inputs + 1);
        double s = w[inputs];
        for (std::size_t i = 0; i < inputs; ++i)
            s += w[i] * row[i];
        out[c] = s;
        // Subtracting the largest score before exp keeps the sum from overflowing: the largest
        // term becomes 1.
        top = std::max(top, s);
    }
    double sum = 0.0;
    for (int c = 0; c < kClasses; ++c)
        sum += std::exp(out[c] - top);
    const double log = top + std::log(sum);
    for (int c = 0; c < kClasses; ++c)
        out[c] -= log;
}

} // namespace

std::vector<int> DecideStages(const std::vector<EpochFeatures>& night) {
    const int n = static_cast<int>(night.size());
    std::vector<int> stages(static_cast<std::size_t>(n), 0);
    std::vector<int> usable;
    for (int i = 0; i < n; ++i)
        if (night[i].usable)
            usable.push_back(i);
    if (usable.empty())
        return stages;
    // A model whose input count differs from what ModelInputs builds would have its weights read
    // out of step, so it is not used.
    const bool fullModel = ModelData::kFullInputs == ModelInputCount(true);
    const bool eegModel = ModelData::kEegInputs == ModelInputCount(false);
    Population population;
    for (int c = 0; c < kFeatures; ++c) {
        population.median[c] = ModelData::kPopulationMedian[c];
        population.scale[c] = ModelData::kPopulationScale[c];
    }
    std::vector<std::vector<double>> full, eegOnly;
    if (fullModel)
        full = ModelInputs(night, true, &population);
    if (eegModel)
        eegOnly = ModelInputs(night, false, &population);
    // Scaled likelihoods: posterior over prior.
    const int m = static_cast<int>(usable.size());
    std::vector<double> emission(static_cast<std::size_t>(m) * kClasses, 0.0);
    for (int k = 0; k < m; ++k) {
        // The model inputs are indexed by epoch of the night (i), the emissions by position among
        // the usable epochs (k).
        const int i = usable[k];
        double* e = &emission[static_cast<std::size_t>(k) * kClasses];
        if (night[i].hasEog && fullModel)
            Posterior(ModelData::kFullWeights, full[i], e);
        else if (eegModel)
            Posterior(ModelData::kEegWeights, eegOnly[i], e);
        // The start scores and transitions already favour common stages, so the prior is divided
        // out here or it would count twice. A posterior of 0.2 against a prior of 0.05 gives log 4
        // = 1.39.
        for (int c = 0; c < kClasses; ++c)
            e[c] -= std::log(std::max(ModelData::kPriors[c], 1e-6));
    }
    double logT[kClasses * kClasses];
    // The floor makes an unseen transition costly (log 1e-6 = -13.8) but not impossible, and
    // avoids log 0.
    for (int c = 0; c < kClasses * kClasses; ++c)
        logT[c] = std::log(std::max(ModelData::kTransitions[c], 1e-6));
    std::vector<double> score(kClasses), next(kClasses);
    std::vector<int> back(static_cast<std::size_t>(m) * kClasses, 0);
    for (int c = 0; c < kClasses; ++c)
        score[c] = std::log(std::max(ModelData::kPriors[c], 1e-6)) + emission[c];
    // Steps run from one usable epoch to the next, so a gap of unusable epochs, however long,
    // costs a single transition.
    for (int k = 1; k < m; ++k) {
        for (int c = 0; c < kClasses; ++c) {
            int best = 0;
            double bestScore = -std::numeric_limits<double>::infinity();
            for (int p = 0; p < kClasses; ++p) {
                const double s = score[p] + logT[p * kClasses + c];
                // On a tie the lower class index stays.
                if (s > bestScore) {
                    bestScore = s;
                    best = p;
                }
            }
            next[c] = bestScore + emission[static_cast<std::size_t>(k) * kClasses + c];
            back[static_cast<std::size_t>(k) * kClasses + c] = best;
        }
        score.swap(next);
    }
    int state = static_cast<int>(std::max_element(score.begin(), score.end()) - score.begin());
    std::vector<int> path(static_cast<std::size_t>(m));
    // Row 0 of back is only filler: the state read from it is never written to the path.
    for (int k = m - 1; k >= 0; --k) {
        path[k] = state;
        state = back[static_cast<std::size_t>(k) * kClasses + state];
    }
    int previous = 0;
    // With four epochs, usable ones 1 and 2 and path {2, 3}, the stages come out as 0, 2, 3, 3.
    for (int i = 0, k = 0; i < n; ++i) {
        if (k < m && usable[k] == i)
            previous = path[k++];
        stages[i] = previous;
    }
    return stages;
}

bool CStageScorer::SetRates(int eegRate, int eogRate, int epochs) {
    // Checked before anything is stored, so a refused call keeps the earlier rates.
    if (eegRate < 50 || eegRate > 2000 || eogRate < 50 || eogRate > 2000 || epochs < 0)
        return false;
    m_eegRate = eegRate;
    m_eogRate = eogRate;
    // Only reserves memory; the limit on epochs is enforced in Add.
    m_features.reserve(static_cast<std::size_t>(std::min(epochs, kMostEpochs)));
    return true;
}

bool CStageScorer::Add(const StageEpochInput& epoch) {
    // At most 30 s per channel, 7500 samples at 250 Hz. A refused epoch is not stored, so later
    // ones move up one place.
    if (epoch.eegCount < 0 || epoch.eogCount < 0 || epoch.eegCount > 30 * m_eegRate ||
        epoch.eogCount > 30 * m_eogRate || Count() >= kMostEpochs)
        return false;
    m_features.push_back(m_extractor.Compute(epoch, m_eegRate, m_eogRate));
    m_decided = false;
    return true;
}

const std::vector<int>& CStageScorer::Codes() {
    // The decision is kept until the next Add. The returned reference is to m_codes, whose
    // contents change when the night is decided again.
    if (!m_decided) {
        const std::vector<int> stages = DecideStages(m_features);
        m_codes.resize(stages.size());
        for (std::size_t i = 0; i < stages.size(); ++i)
            m_codes[i] = kClassCodes[stages[i]];
        m_decided = true;
    }
    return m_codes;
}

} // namespace QEL::StageScoring
