/*
 * Forwards C calls to one CArousalDetector held behind an opaque pointer and turns its answers
 * into 1 or 0. Exhausted memory is caught here, so that std::bad_alloc does not cross the C
 * interface, and is reported as 0 or null.
 */
#include "detection/arousal/Arousal.h"

#include "detection/arousal/internal/CArousalDetector.h"

#include <new>

struct ArousalDetector {
    QEL::Arousal::CArousalDetector detector;
};

ArousalDetector* Arousal_CreateObject() {
    return new (std::nothrow) ArousalDetector;
}

int Arousal_SetThresh(ArousalDetector* detector, int rate, const double* coeffs, int count) {
    try {
        return detector != nullptr && detector->detector.SetThresh(rate, coeffs, count) ? 1 : 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int Arousal_GoAnalyze(ArousalDetector* detector, const unsigned short* samples, int count) {
    try {
        return detector != nullptr && detector->detector.Feed(samples, count) ? 1 : 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int Arousal_GoAnalyzeChin(ArousalDetector* detector, const unsigned short* samples, int count) {
    try {
        return detector != nullptr && detector->detector.FeedChin(samples, count) ? 1 : 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

const ArousalEvent* Arousal_GetResult(ArousalDetector* detector, int* count) {
    // Cleared first, so that every null return, also the one after a failed allocation, leaves the
    // count at 0.
    if (count != nullptr)
        *count = 0;
    if (detector == nullptr || count == nullptr)
        return nullptr;
    try {
        const std::vector<ArousalEvent>& events = detector->detector.Result();
        *count = static_cast<int>(events.size());
        // An empty vector may still have a non-null data pointer, so the empty case is answered
        // explicitly.
        return events.empty() ? nullptr : events.data();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void Arousal_DestroyObject(ArousalDetector* detector) {
    delete detector;
}
