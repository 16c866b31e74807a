#pragma once
// What RespDetect_SetParams gave, checked: the rule values (fallen back to
// the default row where out of range), the sensor of each role and the SpO2
// rules.

#include "detection/analysiscore/CDesaturationFinder.h"
#include "detection/respdetect/RespDetect.h"

#include <optional>
#include <vector>

namespace QEL::RespDetect {

namespace Channels {
constexpr int kPressure = 6;
constexpr int kChest = 7;
constexpr int kAbdomen = 8;
constexpr int kBelt = 17;
constexpr int kSpo2 = 21;
constexpr int kThermistor = 26;
constexpr int kVentilatorFlow = 65;
} // namespace Channels

struct RespRules {
    // Remaining excursion, as a fraction of the baseline.
    double apneaFraction = 0.10;
    double hypopneaFraction = 0.70;
    double minSeconds = 10.0;
    double maxSeconds = 150.0;
};

struct RespChannel {
    int code = 0;
    int rate = 0;
};

class CRespSettings {
public:
    static constexpr int kMaxChannels = 64;
    static constexpr int kMaxRate = 10000;

    // Empty when the descriptors are refused.
    static std::optional<CRespSettings> From(const RespChannelDesc* channels, int count,
                                             const RespSpo2Desc* spo2);

    const RespRules& Rules() const { return m_rules; }
    // Every channel used, each code once: the flow sensors first, then effort.
    const std::vector<RespChannel>& Channels() const { return m_channels; }
    int ApneaSensor() const { return m_apneaSensor; }
    int HypopneaSensor() const { return m_hypopneaSensor; }
    const std::vector<int>& EffortChannels() const { return m_effort; }
    bool HasSpo2() const { return m_spo2.has_value(); }
    int Spo2Rate() const { return m_spo2Rate; }
    const AnalysisCore::DesaturationRules& Spo2Rules() const { return *m_spo2; }
    int RateOf(int code) const;

    static bool IsFlow(int code);
    static bool IsEffort(int code);

private:
    RespRules m_rules;
    std::vector<RespChannel> m_channels;
    int m_apneaSensor = 0;
    int m_hypopneaSensor = 0;
    std::vector<int> m_effort;
    std::optional<AnalysisCore::DesaturationRules> m_spo2;
    int m_spo2Rate = 1;
};

} // namespace QEL::RespDetect
