// The exported function interface; no exception leaves it.
#include "eogdetect/EogDetect.h"

#include "eogdetect/internal/CEogDetector.h"

#include <new>

// Completes the type that callers know only as a pointer, which keeps the C++ class out of the C
// interface.
struct EogDetector {
    QEL::EogDetect::CEogDetector impl;
};

extern "C" EogDetector* Ana_EOG_CreatObject() {
    EogDetector* detector = new (std::nothrow) EogDetector{};
    // A detector whose night buffers could not be reserved is deleted here, so callers have a
    // single failure value to test.
    if (detector != nullptr && !detector->impl.IsValid()) {
        delete detector;
        return nullptr;
    }
    return detector;
}

extern "C" int Ana_EOG_SetThresh(EogDetector* detector, int sampleRate, const double* coefficients,
                                 int count) {
    if (detector == nullptr) {
        return 0;
    }
    detector->impl.SetThresh(sampleRate, coefficients, count);
    return 1;
}

extern "C" int Ana_EOG_GoAnalyze(EogDetector* detector, const unsigned short* eog1,
                                 const unsigned short* eog2, int count) {
    if (detector == nullptr) {
        return 0;
    }
    return detector->impl.Analyze(eog1, eog2, count) ? 1 : 0;
}

extern "C" const EogEvent* Ana_EOG_GetResult(EogDetector* detector, int* count) {
    if (detector == nullptr || count == nullptr) {
        return nullptr;
    }
    try {
        int written = 0;
        // *count is the start index on entry and grows only on success: with 3 on entry and 5
        // events it becomes 8. The returned pointer is the start of the list, not the first new
        // event, and a later call that enlarges the list can invalidate it.
        const EogEvent* events = detector->impl.Result(*count, written);
        if (events != nullptr) {
            *count += written;
        }
        return events;
    } catch (...) {
        return nullptr;
    }
}

extern "C" void Ana_EOG_DestroyObject(EogDetector* detector) {
    delete detector;
}
