#pragma once
// The bad-data detector behind the function interface: the limits of one
// channel and the stretches of the last block.

#include "detection/analysiscore/CEventList.h"
#include "detection/baddatadetect/BadDataDetect.h"

#include <vector>

namespace QEL::BadDataDetect {

class CBadDataDetector {
public:
    static constexpr int kMaxRate = 10000;
    // Flat lines shorter than this are ordinary quiet signal.
    static constexpr double kFlatSeconds = 2.0;

    bool SetThresh(int sampleRate, int upperLimit, int lowerLimit);
    bool HasLimits() const { return m_rate > 0; }

    // The stretches of one block, in time order; valid until the next call.
    const std::vector<BadDataEvent>& Analyze(const unsigned short* samples, int count);

private:
    bool IsLevelChannel() const { return m_rate == 1; }
    // Spans in samples of the block.
    void FindOverLimit(const unsigned short* samples, int count, AnalysisCore::CEventList& spans) const;
    void FindFlat(const unsigned short* samples, int count, AnalysisCore::CEventList& spans) const;

    int m_rate = 0;
    int m_upper = 0;
    int m_lower = 0;
    std::vector<BadDataEvent> m_events;
};

} // namespace QEL::BadDataDetect
