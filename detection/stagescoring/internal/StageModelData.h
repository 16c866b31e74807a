#pragma once
// The trained model (internal/StageModelData.cpp, written by tools/stage-train).

#include "detection/stagescoring/StageTraining.h"

namespace QEL::StageScoring::ModelData {

// Inputs of each model; the weights are kClasses rows of inputs + 1 values
// (the bias last).
extern const int kFullInputs;
extern const double kFullWeights[];
extern const int kEegInputs;
extern const double kEegWeights[];
// Stage frequencies and epoch-to-epoch transition probabilities (row: from)
// of the training nights.
extern const double kPriors[kClasses];
// The training nights' median and scale of every feature (the population a
// short recording is scored against).
extern const double kPopulationMedian[kFeatures];
extern const double kPopulationScale[kFeatures];
extern const double kTransitions[kClasses * kClasses];

} // namespace QEL::StageScoring::ModelData
