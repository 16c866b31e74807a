/*
 * Carries the plain C functions over to a CSpindleDetector held inside the opaque handle. Failure
 * comes back as 0 or null, and std::bad_alloc is caught in the calls that feed or read the
 * detector, so that it does not leave them as an exception.
 */
#include "detection/spindledetect/SpindleDetect.h"

#include "detection/spindledetect/internal/CSpindleDetector.h"

#include <new>

struct SpindleDetector {
    QEL::SpindleDetect::CSpindleDetector detector;
};

SpindleDetector* SpindleDetect_CreateObject() {
    return new (std::nothrow) SpindleDetector;
}

int SpindleDetect_SetThresh(SpindleDetector* detector, int rate, const double* coeffs, int count) {
    try {
        return detector != nullptr && detector->detector.SetThresh(rate, coeffs, count) ? 1 : 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int SpindleDetect_GoAnalyze(SpindleDetector* detector, const unsigned short* samples, int count) {
    try {
        return detector != nullptr && detector->detector.Feed(samples, count) ? 1 : 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

const SpindleEvent* SpindleDetect_GetResult(SpindleDetector* detector, int* count) {
    // Cleared first, so that a null detector or a failed allocation also leaves 0.
    if (count != nullptr)
        *count = 0;
    if (detector == nullptr || count == nullptr)
        return nullptr;
    try {
        // Result() rebuilds its list on each call, which ends the life of pointers handed out
        // before.
        const std::vector<SpindleEvent>& events = detector->detector.Result();
        *count = static_cast<int>(events.size());
        return events.empty() ? nullptr : events.data();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void SpindleDetect_DestroyObject(SpindleDetector* detector) {
    delete detector;
}
