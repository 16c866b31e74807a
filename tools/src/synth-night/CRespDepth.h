#pragma once
// The depth of a planned respiratory event by the AASM baseline rule, from
// the planned breaths: one minus the mean peak excursion of the breaths
// inside the event, clear of its transitions (from 1.5 s after its start to
// 1 s before its end), over the mean excursion of the stable breaths of the
// two minutes before it (breaths clear of every event and of its 10-s
// recovery).
// A breath's excursion is its flow from the inspiratory peak to the
// expiratory trough, each taken with the event's flow factor of its moment.

#include "tools/src/synth-night/SynthBreath.h"
#include "tools/src/synth-night/SynthEvent.h"

#include <vector>

namespace QEL::Tools::SynthNight {

class CRespDepth {
public:
    static constexpr double kBaselineS = 120.0;
    static constexpr double kRecoveryS = 10.0;
    // The flow comes back over the last second of an event.
    static constexpr double kRampOutS = 1.0;

    // `events`: every respiratory event of the night, in start order.
    CRespDepth(const std::vector<SynthBreath>& breaths, const std::vector<const SynthEvent*>& events);

    // The event's depth as a fraction (0.95: the breaths fell by 95 %).
    double Measure(const SynthEvent& e) const;
    // The flow drop to plant so that the event measures `depth`.
    double DropFor(const SynthEvent& e, double depth) const;

private:
    double Excursion(const SynthBreath& b, const SynthEvent* e) const;
    bool Stable(const SynthBreath& b) const;
    double Baseline(const SynthEvent& e) const;
    std::vector<const SynthBreath*> Inside(const SynthEvent& e) const;

    const std::vector<SynthBreath>& m_breaths;
    const std::vector<const SynthEvent*>& m_events;
};

} // namespace QEL::Tools::SynthNight
