#pragma once
// One synthetic night from options to samples: the model's channel set, the
// plan, and the renderer that hands out the night second by second.

#include "tools/src/synth-night/SynthChannel.h"
#include "tools/src/synth-night/SynthOptions.h"
#include "tools/src/synth-night/SynthPlan.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace QEL::Tools::SynthNight {

class CNightGenerator {
public:
    using SecondSink =
        std::function<bool(int second, const std::vector<std::vector<std::uint16_t>>& samples)>;

    explicit CNightGenerator(const SynthOptions& options);

    // Loads the channel set and plans the night; 0 for a model without a
    // default channel table or options out of range (a rate for a channel
    // the model does not have among them, a loss that does not lie between
    // recorded seconds of the night or touches another).
    int Prepare();
    // Draws every second in order and hands it to `sink`; 0 when the sink
    // refuses a second (the night stops there).
    int Render(const SecondSink& sink) const;

    // The highest rate a channel is drawn at: what files from elsewhere bring
    // (the store itself keeps rates up to FileDataHead::kMaxFrequency).
    static constexpr int kHighestRateHz = 4096;

    // "FIRST+SECONDS" (whole seconds from the night's start) as a loss of `kind`.
    static bool ParseLoss(const std::string& text, SynthLoss::Kind kind, SynthLoss& loss);
    // "NAME=HZ" (HZ a whole number of 1 to kHighestRateHz) as a channel's own rate.
    static bool ParseRate(const std::string& text, std::string& name, int& rateHz);

    const SynthOptions& GetOptions() const { return m_options; }
    const std::vector<SynthChannel>& GetChannels() const { return m_channels; }
    const SynthPlan& GetPlan() const { return m_plan; }

private:
    SynthOptions m_options;
    std::vector<SynthChannel> m_channels;
    SynthPlan m_plan;
};

} // namespace QEL::Tools::SynthNight
