/*
 * Renders one night while the fixture is constructed and keeps chosen channels as physical values,
 * looked up by channel code. The night is a function-local static, so the first call of
 * TwoHourNight pays for the rendering and later calls share the result. HashNight works apart from
 * it and renders the generator it is given.
 */
#include "tools/src/synth-night/tests/CSynthNightTestFixture.h"

namespace QEL::Tools::SynthNight::Test {

namespace {

SynthOptions TwoHourOptions() {
    SynthOptions options;
    options.hours = 2.0;
    options.seed = 7;
    options.ahi = 20;
    options.plmi = 15;
    return options;
}

constexpr std::uint32_t kKept[] = {1282, 1025, 2306, 2562, 3083, 4882, 6, 26, 7, 8, 21, 3342, 3856};

} // namespace

CSynthNightTestFixture::CSynthNightTestFixture() : m_generator(TwoHourOptions()) {
    if (!m_generator.Prepare())
        return;
    const auto& channels = m_generator.GetChannels();
    // Indexing also creates the map entry, which is how the render callback knows the channels to
    // keep. A code the model lacks has rate 0 and ends as an empty signal.
    for (std::uint32_t code : kKept)
        m_signals[code].reserve(static_cast<std::size_t>(RateOf(code)) * m_generator.GetPlan().seconds);
    m_generator.Render([&](int, const std::vector<std::vector<std::uint16_t>>& samples) {
        for (std::size_t c = 0; c < channels.size(); ++c) {
            auto it = m_signals.find(channels[c].code);
            if (it == m_signals.end())
                continue;
            const double zero = channels[c].IsLevelChannel() ? 0.0 : channels[c].baseValue;
            const double perStep = channels[c].k;
            for (std::uint16_t v : samples[c])
                it->second.push_back((v - zero) * perStep);
        }
        return true;
    });
}

const CSynthNightTestFixture& CSynthNightTestFixture::TwoHourNight() {
    static const CSynthNightTestFixture night;
    return night;
}

int CSynthNightTestFixture::RateOf(std::uint32_t code) const {
    for (const SynthChannel& c : m_generator.GetChannels())
        if (c.code == code)
            return c.rateHz;
    return 0;
}

std::uint64_t HashNight(const CNightGenerator& generator) {
    std::uint64_t hash = 1469598103934665603ULL;
    generator.Render([&](int, const std::vector<std::vector<std::uint16_t>>& samples) {
        for (const auto& channel : samples)
            for (std::uint16_t v : channel)
                for (int shift : {0, 8}) {
                    // Low byte first, by shifting, so the hash does not depend on the machine's
                    // byte order: 0x1234 feeds 0x34, then 0x12.
                    hash ^= (v >> shift) & 0xFF;
                    hash *= 1099511628211ULL;
                }
        return true;
    });
    return hash;
}

} // namespace QEL::Tools::SynthNight::Test
