#pragma once
// A two-hour night (seed 7, AHI 20, PLMI 15) drawn once per test program, with
// the physical values of the channels the statistical tests look at.

#include "tools/src/synth-night/CNightGenerator.h"

#include <cstdint>
#include <map>
#include <vector>

namespace QEL::Tools::SynthNight::Test {

class CSynthNightTestFixture {
public:
    static const CSynthNightTestFixture& TwoHourNight();

    const CNightGenerator& Generator() const { return m_generator; }
    const SynthPlan& Plan() const { return m_generator.GetPlan(); }
    // Physical values (stored value minus zero, times K), all seconds in a
    // row; electrode channels in microvolts whatever their unit.
    const std::vector<double>& Signal(std::uint32_t code) const { return m_signals.at(code); }
    int RateOf(std::uint32_t code) const;

private:
    CSynthNightTestFixture();

    CNightGenerator m_generator;
    std::map<std::uint32_t, std::vector<double>> m_signals;
};

// 64-bit FNV-1a over every sample of a rendered night.
std::uint64_t HashNight(const CNightGenerator& generator);

} // namespace QEL::Tools::SynthNight::Test
