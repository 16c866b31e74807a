#pragma once
// Apneas and hypopneas from the breath records of the flow sensors, decided
// in time order from a resume point on, so that a detector fed block by
// block reports each event once (see RespDetect.h for the rules).
//
// An event that is still open where the records end, or a hypopnea whose
// desaturation window the SpO2 has not yet covered, stops the scan: it and
// everything after it wait for the next block. With `lastBlock` every event
// whose end has been seen is decided with the data at hand; open ones are
// dropped.

#include "detection/analysiscore/CDesaturationFinder.h"
#include "detection/respdetect/RespDetect.h"
#include "detection/respdetect/internal/CBreathTracker.h"
#include "detection/respdetect/internal/CRespSettings.h"

#include <vector>

namespace QEL::RespDetect {

struct RespFinding {
    double start = 0.0;
    double end = 0.0;
    int kind = RespHypopnea;
    double dropPercent = 0.0;
    double desatPercent = 0.0;
};

class CRespEventFinder {
public:
    // Up to kBridgeBreaths breaths this close above the hypopnea threshold
    // between reduced breaths do not end an event.
    static constexpr double kBridgeMargin = 0.2;
    static constexpr std::size_t kBridgeBreaths = 2;
    static constexpr double kDesatStartsWithin = 30.0;
    static constexpr double kDesatLooksUntil = 45.0;

    struct Inputs {
        const CBreathTracker* apneaSensor = nullptr;
        const CBreathTracker* hypopneaSensor = nullptr;
        std::vector<const CBreathTracker*> effort;
        // Null: hypopneas on flow alone.
        const std::vector<AnalysisCore::Desaturation>* desaturations = nullptr;
        // Seconds of SpO2 fed so far.
        double spo2Until = 0.0;
        bool lastBlock = false;
    };

    explicit CRespEventFinder(const RespRules& rules) : m_rules(rules) {}

    // Events decided between `resume` and what the records allow, in time
    // order; `resume` moves to where the next scan starts.
    std::vector<RespFinding> Decide(const Inputs& in, double& resume) const;

private:
    struct Stretch {
        double start = 0.0;
        double end = 0.0;
        double baseline = 0.0;
        double meanRatio = 1.0;
        enum class Status { Complete, Open } status = Status::Complete;
    };

    std::vector<Stretch> Stretches(const CBreathTracker& sensor, double from, double until) const;
    double ApneaSeconds(const CBreathTracker& sensor, const Stretch& s) const;

    RespRules m_rules;
};

} // namespace QEL::RespDetect
