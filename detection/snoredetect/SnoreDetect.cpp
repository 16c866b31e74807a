// The exported function interface; no exception leaves it.
#include "detection/snoredetect/SnoreDetect.h"

#include "detection/snoredetect/internal/CSnoreDetector.h"

// The header only declares this type, so callers hold a pointer and the C++ class stays out of the
// interface.
struct SnoreDetector {
    QEL::SnoreDetect::CSnoreDetector impl;
};

extern "C" SnoreDetector* SnoreDetect_CreateObject() {
    try {
        // Both a failed allocation and a throwing constructor end as null.
        return new SnoreDetector{};
    } catch (...) {
        return nullptr;
    }
}

extern "C" int SnoreDetect_SetParams(SnoreDetector* detector, int /*deviceType*/, int /*channelCode*/,
                                     int sampleRate, int sensibility) {
    if (detector == nullptr) {
        return 0;
    }
    try {
        return detector->impl.SetParams(sampleRate, sensibility) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

extern "C" int SnoreDetect_Analyze(SnoreDetector* detector, const unsigned short* samples, int count,
                                   const SnoreEvent** results, int* resultCount) {
    // Each output is cleared before any check, so a refused call leaves no pointer from an earlier
    // one.
    if (results != nullptr) {
        *results = nullptr;
    }
    if (resultCount != nullptr) {
        *resultCount = 0;
    }
    if (detector == nullptr || results == nullptr || resultCount == nullptr) {
        return 0;
    }
    try {
        if (!detector->impl.Analyze(samples, count)) {
            return 0;
        }
    } catch (...) {
        return 0;
    }
    // The caller gets a pointer into the detector's own vector, not a copy.
    const std::vector<SnoreEvent>& events = detector->impl.Result();
    *results = events.empty() ? nullptr : events.data();
    *resultCount = static_cast<int>(events.size());
    // Success with no snores is also 1, with a null array and count 0.
    return 1;
}

extern "C" void SnoreDetect_DestroyObject(SnoreDetector* detector) {
    delete detector;
}
