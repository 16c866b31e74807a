#include "tools/src/synth-night/CNightGenerator.h"

#include "tools/src/synth-night/CNightPlanner.h"
#include "tools/src/synth-night/CSignalRenderer.h"
#include "tools/src/synth-night/CSynthChannelSet.h"

#include "buffer/FileDataHead.h"

#include <algorithm>

namespace QEL::Tools::SynthNight {

namespace {

// The highest rate the recording store keeps.
constexpr int kHighestRateHz = QEL::VY7::Buffer::FileDataHead::kMaxFrequency;

} // namespace

CNightGenerator::CNightGenerator(const SynthOptions& options) : m_options(options) {}

int CNightGenerator::Prepare() {
    if (!(m_options.hours >= 0.05 && m_options.hours <= 24.0) ||
        !(m_options.ahi >= 0 && m_options.ahi <= 100) || !(m_options.plmi >= 0 && m_options.plmi <= 150) ||
        (m_options.mainsHz != 50 && m_options.mainsHz != 60))
        return 0;
    if (!CSynthChannelSet::Load(m_options.deviceType, m_channels))
        return 0;
    for (const auto& [name, rateHz] : m_options.channelRatesHz) {
        auto channel = std::find_if(m_channels.begin(), m_channels.end(),
                                    [&name](const SynthChannel& c) { return c.name == name; });
        if (channel == m_channels.end() || rateHz < 1 || rateHz > kHighestRateHz)
            return 0;
        channel->rateHz = rateHz;
    }
    m_plan = CNightPlanner::Plan(m_options, m_channels);
    return 1;
}

int CNightGenerator::Render(const SecondSink& sink) const {
    if (m_channels.empty())
        return 0;
    CSignalRenderer renderer(m_plan, m_channels, m_options);
    std::vector<std::vector<std::uint16_t>> samples;
    for (int second = 0; second < m_plan.seconds; ++second) {
        renderer.RenderSecond(second, samples);
        if (!sink(second, samples))
            return 0;
    }
    return 1;
}

} // namespace QEL::Tools::SynthNight
