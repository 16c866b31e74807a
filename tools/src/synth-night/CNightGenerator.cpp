/*
 * Turns options into a planned night and hands its samples to a sink second by second. Prepare
 * checks the options, loads the channels, applies their own rates and makes the plan; Render then
 * draws from that state without changing it, so Prepare must have returned 1 first. ParseLoss and
 * ParseRate turn text into the losses and channel rates that Prepare checks against the night.
 */
#include "tools/src/synth-night/CNightGenerator.h"

#include "tools/src/synth-night/CNightPlanner.h"
#include "tools/src/synth-night/CSignalRenderer.h"
#include "tools/src/synth-night/CSynthChannelSet.h"

#include <algorithm>

namespace QEL::Tools::SynthNight {

namespace {

// Every loss lies after the night's first second and before its last, with
// a recorded second between any two.
bool LossesFit(std::vector<SynthLoss> losses, int seconds) {
    // Sorts a copy, so the options keep their own order and each loss need only be compared with
    // the one before.
    std::sort(losses.begin(), losses.end(),
              [](const SynthLoss& a, const SynthLoss& b) { return a.firstSecond < b.firstSecond; });
    // The earliest second a loss may start at; 1 keeps second 0 recorded.
    long long recordedFrom = 1;
    for (const SynthLoss& loss : losses) {
        if (loss.seconds < 1 || loss.firstSecond < recordedFrom)
            return false;
        // A loss of 5 s from second 10 covers 10 to 14; second 15 must be recorded, so the next
        // may start at 16. The wider type keeps the sum from overflowing.
        recordedFrom = static_cast<long long>(loss.firstSecond) + loss.seconds + 1;
    }
    // In a night of 100 s a loss may cover second 98 at the latest, which gives 100 here and
    // leaves second 99 recorded.
    return recordedFrom <= seconds;
}

} // namespace

// "3600+20" is 20 s lost from second 3600. At most six digits on each side keep stoi within int. A
// length of 0 is refused only after `loss` has been filled.
bool CNightGenerator::ParseLoss(const std::string& text, SynthLoss::Kind kind, SynthLoss& loss) {
    const std::size_t plus = text.find('+');
    if (plus == std::string::npos || plus == 0 || plus + 1 == text.size() ||
        text.find_first_not_of("0123456789+") != std::string::npos ||
        text.find('+', plus + 1) != std::string::npos || plus > 6 || text.size() - plus - 1 > 6)
        return false;
    loss = {std::stoi(text.substr(0, plus)), std::stoi(text.substr(plus + 1)), kind};
    return loss.seconds > 0;
}

// Splits at the first equals sign. Without one the digits stay empty and are refused like "NAME=";
// name and rateHz are set only on success.
bool CNightGenerator::ParseRate(const std::string& text, std::string& name, int& rateHz) {
    const std::size_t equals = text.find('=');
    const std::string digits = equals == std::string::npos ? std::string() : text.substr(equals + 1);
    if (equals == 0 || digits.empty() || digits.size() > 5 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const int hz = std::stoi(digits);
    if (hz < 1 || hz > kHighestRateHz)
        return false;
    name = text.substr(0, equals);
    rateHz = hz;
    return true;
}

CNightGenerator::CNightGenerator(const SynthOptions& options) : m_options(options) {}

// The ranges are written as negated conditions so that a NaN, which fails every comparison, is
// refused too.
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
        // Set before planning, because the planner is given the channels.
        channel->rateHz = rateHz;
    }
    m_plan = CNightPlanner::Plan(m_options, m_channels);
    // Losses are checked last, as the night's length in seconds comes from the plan.
    return LossesFit(m_options.losses, m_plan.seconds) ? 1 : 0;
}

// Returns 0 while no channels are loaded. The sample buffer is reused for each second, so a sink
// that keeps samples must copy them.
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
