#pragma once
// The desaturation detector behind the function interface: the night's SpO2
// as one value per second, the rules, and every result handed out.

#include "detection/analysiscore/CDesaturationFinder.h"
#include "detection/analysiscore/CSpo2Series.h"
#include "detection/spo2detect/Spo2Detect.h"

#include <list>
#include <vector>

namespace QEL::Spo2Detect {

class CSpo2Detector {
public:
    static constexpr int kDefaultOdPercent = 4;
    static constexpr int kDefaultMaxSeconds = 180;
    static constexpr int kDefaultMinSeconds = 5;

    CSpo2Detector();

    bool SetParams(int sampleRate, int odPercent, int maxOdMs, int minOdMs);
    bool PutData(const unsigned short* samples, int count);
    const Spo2Result* Result();

    const AnalysisCore::DesaturationRules& Rules() const { return m_rules; }
    int Rate() const { return m_series.Rate(); }

private:
    struct Generation {
        std::vector<Spo2Event> events;
        Spo2Result result{};
    };

    AnalysisCore::DesaturationRules m_rules;
    AnalysisCore::CSpo2Series m_series;
    // Results handed out stay valid until the detector goes (the caller may keep them).
    std::list<Generation> m_results;
    bool m_changed = true;
};

} // namespace QEL::Spo2Detect
