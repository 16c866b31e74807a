/*
 * Builds a whole synthetic night inside the constructor and afterwards only answers questions
 * about it. One random generator feeds the steps in turn: stage runs first, then events that look
 * up the stage through StageAt, then an SpO2 trace lowered by those events, then body positions.
 * Each step reads what an earlier one stored or moves the generator on, so reordering them, or
 * adding a draw, changes what follows for the same seed.
 */
#include "tools/src/chart-gallery/CNightData.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <random>

using QEL::VY7::ReportCharts::_ReportChartsVirtualInfo;

namespace {
constexpr int kEpochMs = 30000;
constexpr int kWake = 2;
constexpr int kRem = 4;
constexpr int kN1 = 6;
constexpr int kN2 = 7;
constexpr int kN3 = 8;
} // namespace

CNightData::CNightData(int hours, std::uint32_t seed) : m_durationMs(hours * 3600 * 1000) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int epochs = m_durationMs / kEpochMs;

    // Stages: ~90-minute cycles, deep sleep early in the night, REM growing late.
    std::vector<int> stages(static_cast<std::size_t>(epochs), kWake);
    for (int e = 0; e < epochs; ++e) {
        // Two epochs make a minute, so the factor 0.5 has to change together with kEpochMs.
        const double minutes = e * 0.5;
        if (minutes < 15.0) {
            stages[static_cast<std::size_t>(e)] = minutes < 10.0 ? kWake : kN1;
            continue;
        }
        // Position within the 90-minute cycle, from 0 up to but not including 1. Minute 60 of an
        // 8-hour night gives (60 - 15) / 90 = 0.5, with night = 60 / 480 = 0.125.
        const double cycle = std::fmod(minutes - 15.0, 90.0) / 90.0;
        const double night = minutes / (hours * 60.0);
        int stage = kN2;
        if (cycle < 0.08) {
            stage = kN1;
        } else if (cycle < 0.45 && cycle > 0.2 && unit(random) > night * 1.3) {
            // The draw happens only when the cycle lies between 0.2 and 0.45. At minute 48 of 8
            // hours, night is 0.1, so N3 has a chance of 0.87; once night passes 1 / 1.3 it has
            // none.
            stage = kN3;
        } else if (cycle > 1.0 - (0.12 + 0.2 * night)) {
            // The REM share at the end of a cycle grows from 12 % towards 32 % as night nears 1.
            stage = kRem;
        }
        const double r = unit(random);
        if (r < 0.015) {
            stage = kWake;
        } else if (r < 0.03) {
            stage = kN1;
        }
        stages[static_cast<std::size_t>(e)] = stage;
    }
    // Merges equal neighbouring epochs into one run with an exclusive end. Epochs 0 to 19 are
    // wake, so the first run is 0 to 600000 ms.
    for (int e = 0; e < epochs;) {
        int end = e + 1;
        while (end < epochs && stages[static_cast<std::size_t>(end)] == stages[static_cast<std::size_t>(e)]) {
            ++end;
        }
        m_runs.push_back({static_cast<double>(stages[static_cast<std::size_t>(e)]),
                          static_cast<double>(e * kEpochMs), static_cast<double>(end * kEpochMs)});
        e = end;
    }

    // Respiratory events: more in REM and N2, none while awake.
    for (int ms = 20 * 60 * 1000; ms < m_durationMs;) {
        const int stage = StageAt(ms);
        const double rate = stage == kRem  ? 0.5
                            : stage == kN2 ? 0.3
                            : stage == kN1 ? 0.15
                            : stage == kN3 ? 0.05
                                           : 0.0;
        if (unit(random) < rate) {
            const double kind = unit(random);
            const int subtype = kind < 0.45 ? 4 : kind < 0.75 ? 1 : kind < 0.85 ? 8 : kind < 0.95 ? 2 : 3;
            const int duration = 10000 + static_cast<int>(unit(random) * 35000);
            m_events.push_back({subtype, ms, duration});
            // The next try comes 15 to 45 s after this event ends, so events stay in time order
            // without overlap.
            ms += duration + 15000 + static_cast<int>(unit(random) * 30000);
        } else {
            ms += 60000;
        }
    }

    // SpO2: a baseline near 96 % with noise, a dip that follows each event.
    const int seconds = m_durationMs / 1000;
    std::vector<double> spo2(static_cast<std::size_t>(seconds), 0.0);
    // Slow drift: the sensor averages over several seconds.
    std::normal_distribution<double> noise(0.0, 0.05);
    double drift = 0.0;
    for (int s = 0; s < seconds; ++s) {
        drift = std::clamp(drift + noise(random), -1.0, 1.0);
        spo2[static_cast<std::size_t>(s)] = 95.6 + drift;
    }
    for (const Event& event : m_events) {
        const double depth = (event.subtype == 4 ? 3.0 : 5.0) + unit(random) * 4.0;
        // The dip starts halfway through the event and outlasts it. A 30 s event at second 1200
        // dips from 1215 for 50 s, deepest at 1240.
        const int from = event.startMs / 1000 + event.durationMs / 2000;
        const int length = event.durationMs / 1000 + 20;
        for (int k = 0; k < length && from + k < seconds; ++k) {
            spo2[static_cast<std::size_t>(from + k)] -= depth * std::sin(M_PI * k / length);
        }
    }
    m_spo2.reserve(spo2.size());
    for (const double value : spo2) {
        m_spo2.push_back(static_cast<unsigned short>(std::clamp(std::lround(value), 60L, 100L)));
    }

    // Body position changes every 40 to 80 minutes, through a few positions in
    // turn, from lights off to lights on.
    const int positions[] = {3, 4, 3, 5, 3, 2, 4};
    for (int from = 0, turn = 0; from < m_durationMs; ++turn) {
        // The min trims the last run to the end of the night, which also ends the loop.
        const int to =
            std::min(m_durationMs, from + 40 * 60 * 1000 + static_cast<int>(unit(random) * 40 * 60 * 1000));
        const int position = positions[static_cast<std::size_t>(turn) % std::size(positions)];
        m_positions.push_back(
            {static_cast<double>(position), static_cast<double>(from), static_cast<double>(to)});
        from = to;
    }
}

int CNightData::StageAt(int ms) const {
    for (const _ReportChartsVirtualInfo& run : m_runs) {
        // The end is exclusive, so a boundary belongs to the later run.
        if (ms >= run.startMs && ms < run.endMs) {
            return static_cast<int>(run.value);
        }
    }
    return kWake;
}

double CNightData::StageMinutes(int stageCode) const {
    double ms = 0.0;
    for (const _ReportChartsVirtualInfo& run : m_runs) {
        if (static_cast<int>(run.value) == stageCode) {
            ms += run.endMs - run.startMs;
        }
    }
    return ms / 60000.0;
}
