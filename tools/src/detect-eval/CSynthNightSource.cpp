/*
 * Renders a synthetic night straight into memory, so that detectors can read it as a source
 * without a recording on disk. The generator must be prepared before its channels and plan are
 * read, and a failed preparation gives a null pointer. Rendering then delivers the night in
 * pieces, which are appended per kept channel and handed to the source at the end.
 */
#include "tools/src/detect-eval/CSynthNightSource.h"

#include "tools/src/synth-night/CNightGenerator.h"

#include <algorithm>

namespace QEL::Tools::DetectEval {

std::unique_ptr<CMemorySource> CSynthNightSource::Render(const SynthNight::SynthOptions& options,
                                                         const std::vector<std::uint32_t>& codes) {
    SynthNight::CNightGenerator generator(options);
    if (!generator.Prepare()) {
        return nullptr;
    }
    const std::vector<SynthNight::SynthChannel>& channels = generator.GetChannels();
    // Holds positions in the generator's channel list, not codes. An empty codes list keeps every
    // channel, and a code the generator lacks is ignored.
    std::vector<std::size_t> kept;
    for (std::size_t c = 0; c < channels.size(); ++c) {
        if (codes.empty() || std::find(codes.begin(), codes.end(), channels[c].code) != codes.end()) {
            kept.push_back(c);
        }
    }
    const int seconds = generator.GetPlan().seconds;
    std::vector<std::vector<std::uint16_t>> samples(kept.size());
    for (std::size_t k = 0; k < kept.size(); ++k) {
        samples[k].reserve(static_cast<std::size_t>(seconds) * channels[kept[k]].rateHz);
    }
    generator.Render([&](int, const std::vector<std::vector<std::uint16_t>>& second) {
        for (std::size_t k = 0; k < kept.size(); ++k) {
            // The callback receives all channels, so kept[k] picks the input and k the output.
            const std::vector<std::uint16_t>& s = second[kept[k]];
            samples[k].insert(samples[k].end(), s.begin(), s.end());
        }
        return true;
    });
    auto source = std::make_unique<CMemorySource>(options.deviceType, seconds);
    for (std::size_t k = 0; k < kept.size(); ++k) {
        // The buffers are moved, not copied, which leaves samples[k] spent after this.
        source->Add(channels[kept[k]].code, channels[kept[k]].rateHz, std::move(samples[k]),
                    channels[kept[k]].name);
    }
    return source;
}

} // namespace QEL::Tools::DetectEval
