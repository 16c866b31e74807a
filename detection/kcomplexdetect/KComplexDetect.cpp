/*
 * Wraps the C++ detector in a plain C interface: callers hold an opaque pointer, failures come
 * back as 0 or null, and running out of memory during a call is caught here instead of crossing
 * the boundary.
 */
#include "detection/kcomplexdetect/KComplexDetect.h"

#include "detection/kcomplexdetect/internal/CKComplexDetector.h"

#include <new>

struct KComplexDetector {
    QEL::KComplexDetect::CKComplexDetector detector;
};

KComplexDetector* KComplexDetect_CreateObject() {
    return new (std::nothrow) KComplexDetector;
}

int KComplexDetect_SetThresh(KComplexDetector* detector, int rate, const double* coeffs, int count) {
    try {
        return detector != nullptr && detector->detector.SetThresh(rate, coeffs, count) ? 1 : 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int KComplexDetect_GoAnalyze(KComplexDetector* detector, const unsigned short* samples, int count) {
    try {
        return detector != nullptr && detector->detector.Feed(samples, count) ? 1 : 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

const KComplexEvent* KComplexDetect_GetResult(KComplexDetector* detector, int* count) {
    // Cleared first, so that the null returns below leave a count of 0.
    if (count != nullptr)
        *count = 0;
    if (detector == nullptr || count == nullptr)
        return nullptr;
    try {
        // A reference to the detector's own list, not a copy, so the pointer returned stays valid
        // after this function ends.
        const std::vector<KComplexEvent>& events = detector->detector.Result();
        *count = static_cast<int>(events.size());
        return events.empty() ? nullptr : events.data();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void KComplexDetect_DestroyObject(KComplexDetector* detector) {
    delete detector;
}
