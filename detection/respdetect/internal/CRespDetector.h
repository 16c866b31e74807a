#pragma once
// The respiratory-event detector behind the function interface: the
// settings, one breath tracker per channel, the night's SpO2, the resume
// point of the event scan and the events of the last call.

#include "detection/analysiscore/CSpo2Series.h"
#include "detection/respdetect/RespDetect.h"
#include "detection/respdetect/internal/CBreathTracker.h"
#include "detection/respdetect/internal/CRespSettings.h"

#include <memory>
#include <optional>
#include <vector>

namespace QEL::RespDetect {

class CRespDetector {
public:
    static constexpr int kMaxRecords = CRespSettings::kMaxChannels + 1;
    // Longest block a record may hold.
    static constexpr double kLongestBlockSeconds = 24.0 * 3600.0;
    // Breath records kept before the resume point, for baselines.
    static constexpr double kHistorySeconds = 330.0;

    bool SetParams(const RespChannelDesc* channels, int count, const RespSpo2Desc* spo2);
    bool IsSet() const { return m_settings.has_value(); }

    // False (nothing changed) for records the call must refuse.
    bool Analyze(const RespBlockData* records, int count);
    const std::vector<RespEvent>& Result() const { return m_result; }

private:
    const RespBlockData* RecordOf(const RespBlockData* records, int count, int code) const;
    bool Acceptable(const RespBlockData* records, int count) const;
    CBreathTracker* Tracker(int code) const;

    std::optional<CRespSettings> m_settings;
    std::vector<std::unique_ptr<CBreathTracker>> m_trackers;
    std::optional<AnalysisCore::CSpo2Series> m_spo2;
    double m_resume = 0.0;
    std::vector<RespEvent> m_result;
};

} // namespace QEL::RespDetect
