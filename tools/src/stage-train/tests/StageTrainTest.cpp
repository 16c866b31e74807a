// The trainer on two short nights: the same options give the same model
// source byte for byte, and the source holds every array the stager reads.
#include "detection/stagescoring/StageTraining.h"
#include "tools/src/stage-train/CStageTrainer.h"

#include <gtest/gtest.h>

#include <string>

namespace QEL::Tools::StageTrain {
namespace {

// Counts occurrences of what in text, moving on one character after each hit, so overlapping ones
// count too.
std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

TEST(StageTrainer, SameNightsGiveTheSameModelByteForByte) {
    TrainOptions options;
    // Two seeds are the fewest that reach both backgrounds, as Train gives the rich one to the
    // second. A night of 0.75 hours is shorter than the 240-epoch (2-hour) stretch, so only the
    // 10-epoch stretches are cut.
    options.seeds = {101, 102};
    options.hours = 0.75;
    options.steps = 40;
    std::string first, second, error;
    ASSERT_EQ(CStageTrainer::Train(options, first, error), 1) << error;
    ASSERT_EQ(CStageTrainer::Train(options, second, error), 1) << error;
    EXPECT_EQ(first, second);
    for (const char* name : {"kFullWeights[]", "kEegWeights[]", "kPriors[]", "kTransitions[]",
                             "kPopulationMedian[]", "kPopulationScale[]"}) {
        EXPECT_EQ(Count(first, name), 1u) << name;
    }
    // Array ends each value's line with a comma and nothing else in the source ends so, which
    // makes this the number of values. Each class has one weight per input plus a bias, hence the
    // + 1 for both models; median and scale hold kFeatures values each.
    const std::size_t values = Count(first, ",\n");
    const std::size_t expected = StageScoring::kClasses * (StageScoring::ModelInputCount(true) + 1 +
                                                           StageScoring::ModelInputCount(false) + 1) +
                                 StageScoring::kClasses + StageScoring::kClasses * StageScoring::kClasses +
                                 2 * StageScoring::kFeatures;
    EXPECT_EQ(values, expected);
}

} // namespace
} // namespace QEL::Tools::StageTrain
