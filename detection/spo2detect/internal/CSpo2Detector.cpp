/*
 * Collects the night as one value per second and turns it into event records on request. An
 * accepted SetParams starts an empty series, PutData extends it with samples or a gap, and both
 * raise m_changed. Result searches the whole series again only when that flag is set or nothing
 * was handed out yet, and puts the records in a new list entry beside the older ones.
 */
#include "detection/spo2detect/internal/CSpo2Detector.h"

#include "detection/analysiscore/CChannelClock.h"

#include <algorithm>
#include <cmath>

namespace QEL::Spo2Detect {

namespace {

constexpr int kMaxRate = 10000;

bool SecondsInRange(int ms) {
    return ms >= 1000 && ms <= 300000;
}

std::uint8_t Percent(int value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

std::int32_t Ms(double seconds) {
    return static_cast<std::int32_t>(std::llround(seconds * 1000.0));
}

} // namespace

CSpo2Detector::CSpo2Detector()
    : m_rules{kDefaultOdPercent, kDefaultMinSeconds, kDefaultMaxSeconds}, m_series(1) {}

bool CSpo2Detector::SetParams(int sampleRate, int odPercent, int maxOdMs, int minOdMs) {
    if (sampleRate == 0 || sampleRate < -1 || sampleRate > kMaxRate) {
        return false;
    }
    AnalysisCore::DesaturationRules rules;
    rules.dropPercent = odPercent >= 1 && odPercent <= 10 ? odPercent : kDefaultOdPercent;
    rules.maxSeconds = SecondsInRange(maxOdMs) ? maxOdMs / 1000.0 : kDefaultMaxSeconds;
    rules.minSeconds = SecondsInRange(minOdMs) ? minOdMs / 1000.0 : kDefaultMinSeconds;
    // Limits can each be in range and still cross: a maximum of 10000 and a minimum of 20000 give
    // 10 s and 20 s, so both return to 180 s and 5 s.
    if (rules.minSeconds > rules.maxSeconds) {
        rules.minSeconds = kDefaultMinSeconds;
        rules.maxSeconds = kDefaultMaxSeconds;
    }
    m_rules = rules;
    m_series = AnalysisCore::CSpo2Series(sampleRate == -1 ? 1 : sampleRate);
    m_changed = true;
    return true;
}

bool CSpo2Detector::PutData(const unsigned short* samples, int count) {
    if (count < 0) {
        return false;
    }
    if (samples == nullptr || count == 0) {
        m_series.AppendGap(AnalysisCore::CChannelClock::kPassBlockSeconds);
    } else {
        m_series.Append(samples, count);
    }
    m_changed = true;
    return true;
}

const Spo2Result* CSpo2Detector::Result() {
    if (!m_changed && !m_results.empty()) {
        return &m_results.back().result;
    }
    const std::vector<AnalysisCore::Desaturation> found =
        AnalysisCore::CDesaturationFinder(m_rules).Find(m_series.Values(), false);
    // A list never moves its elements as it grows, so pointers to earlier results hold.
    Generation& generation = m_results.emplace_back();
    generation.events.reserve(found.size());
    for (const AnalysisCore::Desaturation& d : found) {
        Spo2Event e{};
        e.number = static_cast<std::int32_t>(generation.events.size() + 1);
        e.initial = Percent(d.initial);
        e.lowest = Percent(d.lowest);
        e.last = Percent(d.last);
        e.offset = Ms(d.start);
        e.nadirOffset = Ms(d.nadir);
        // Subtracting the rounded times keeps offset + duration on the rounded end: 1.0006 s to
        // 3.0004 s gives 1001 and 1999, which add up to 3000, where rounding the difference would
        // give 2000.
        e.duration = Ms(d.end) - Ms(d.start);
        generation.events.push_back(e);
    }
    generation.result.count = static_cast<std::int32_t>(generation.events.size());
    generation.result.events = generation.events.empty() ? nullptr : generation.events.data();
    m_changed = false;
    return &generation.result;
}

} // namespace QEL::Spo2Detect
