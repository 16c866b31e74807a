#pragma once
// The breath records of one channel and their pre-event baseline, by the
// AASM rule: the mean excursion of the stable breathing of the 2 minutes
// before (5 minutes when 2 hold fewer than 5 stable breaths), or the mean of
// its three largest breaths when it is irregular (coefficient of variation
// above 0.35). Stable are breaths that are not reduced (at or below the
// reduced fraction of their own baseline), no pieces of a pause, and do not
// start within 10 s after reduced breathing (the recovery breaths).

#include <deque>

namespace QEL::RespDetect {

enum class RecordKind {
    Breath,
    // A breath followed by a pause; its end is set one breath after its start.
    LastBeforePause,
    // Half a breath of a stretch without breathing.
    Pause,
};

struct BreathRecord {
    double start = 0.0;
    double end = 0.0;
    // Where the signal is lowest in the record (the nadir of a breath).
    double troughTime = 0.0;
    float excursion = 0.0f; // peak to peak
    float baseline = 0.0f;  // 0 when too little breathing came before
    float ratio = 0.0f;     // excursion / baseline; 1 when the baseline is unknown
    RecordKind kind = RecordKind::Breath;
    bool afterBarrier = false; // no data right before it
    bool reduced = false;
    bool stable = false;

    bool HasBaseline() const { return baseline > 0.0f; }
    double Duration() const { return end - start; }
};

class CBreathBaseline {
public:
    static constexpr double kWindowSeconds = 120.0;
    static constexpr double kWiderWindowSeconds = 300.0;
    static constexpr double kRecoverySeconds = 10.0;
    static constexpr double kIrregularVariation = 0.35;
    static constexpr int kMinBreaths = 5;

    explicit CBreathBaseline(double reducedFraction) : m_reducedFraction(reducedFraction) {}

    // Measures the record against the breathing before it and keeps it.
    const BreathRecord& Add(BreathRecord record);
    // Baseline excursion for a breath starting at `time`; 0 when unknown.
    double At(double time) const;

    const std::deque<BreathRecord>& Records() const { return m_records; }
    void DropEndingBefore(double time);

private:
    double m_reducedFraction;
    std::deque<BreathRecord> m_records;
    double m_lastReducedEnd = -1e300;
};

} // namespace QEL::RespDetect
