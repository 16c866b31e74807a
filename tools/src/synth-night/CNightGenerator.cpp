#include "tools/src/synth-night/CNightGenerator.h"

#include "tools/src/synth-night/CNightPlanner.h"
#include "tools/src/synth-night/CSignalRenderer.h"
#include "tools/src/synth-night/CSynthChannelSet.h"

namespace QEL::Tools::SynthNight {

CNightGenerator::CNightGenerator(const SynthOptions& options) : mOptions(options) {}

int CNightGenerator::Prepare() {
    if (!(mOptions.hours >= 0.05 && mOptions.hours <= 24.0) || !(mOptions.ahi >= 0 && mOptions.ahi <= 100) ||
        !(mOptions.plmi >= 0 && mOptions.plmi <= 150) || (mOptions.mainsHz != 50 && mOptions.mainsHz != 60))
        return 0;
    if (!CSynthChannelSet::Load(mOptions.deviceType, mChannels))
        return 0;
    mPlan = CNightPlanner::Plan(mOptions, mChannels);
    return 1;
}

int CNightGenerator::Render(const SecondSink& sink) const {
    if (mChannels.empty())
        return 0;
    CSignalRenderer renderer(mPlan, mChannels, mOptions);
    std::vector<std::vector<std::uint16_t>> samples;
    for (int second = 0; second < mPlan.seconds; ++second) {
        renderer.RenderSecond(second, samples);
        if (!sink(second, samples))
            return 0;
    }
    return 1;
}

} // namespace QEL::Tools::SynthNight
