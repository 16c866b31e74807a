#pragma once
// One eye-movement detector: the fed night and, once asked for, its result.

#include "eogdetect/EogDetect.h"
#include "eogdetect/internal/CEogSignalStore.h"

#include <optional>
#include <vector>

namespace QEL::EogDetect {

class CEogDetector {
public:
    static constexpr int kResultCapacity = 60000;

    // False when the night's buffers could not be reserved.
    bool IsValid() const { return m_store.IsValid(); }

    void SetThresh(int sampleRate, const double* coefficients, int count);
    bool Analyze(const unsigned short* eog1, const unsigned short* eog2, int count);

    // Runs the detection on the first call only; writes the events from
    // `startIndex` on. Null when startIndex lies outside the result list.
    const EogEvent* Result(int startIndex, int& written);

private:
    int m_sampleRate = 250;
    CEogSignalStore m_store;
    std::optional<std::vector<EogEvent>> m_events;
    std::vector<EogEvent> m_resultList;
};

} // namespace QEL::EogDetect
