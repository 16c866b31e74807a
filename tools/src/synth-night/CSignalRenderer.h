#pragma once
// Draws a planned night as stored 16-bit samples, one second of every channel
// at a time, in the order of the channel set. Seconds must come in order.

#include "tools/src/synth-night/SynthChannel.h"
#include "tools/src/synth-night/SynthOptions.h"
#include "tools/src/synth-night/SynthPlan.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace QEL::Tools::SynthNight {

class CSignalRenderer {
public:
    // `plan` and `channels` must outlive the renderer.
    CSignalRenderer(const SynthPlan& plan, const std::vector<SynthChannel>& channels,
                    const SynthOptions& options);
    ~CSignalRenderer();
    CSignalRenderer(const CSignalRenderer&) = delete;
    CSignalRenderer& operator=(const CSignalRenderer&) = delete;

    // out[c] receives channels[c].rateHz samples.
    void RenderSecond(int second, std::vector<std::vector<std::uint16_t>>& out);

    // Whether channel `code` is drawn as EEG or EOG (a scalp or eye electrode's derivation).
    static bool IsEegOrEog(std::uint32_t code);

private:
    struct State;
    static void AddEyes(State& st, int second, int n, double gain, double side, float* v);
    std::unique_ptr<State> m_state;
};

} // namespace QEL::Tools::SynthNight
