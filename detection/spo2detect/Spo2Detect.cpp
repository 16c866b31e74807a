// The exported function interface; no exception leaves it.
#include "detection/spo2detect/Spo2Detect.h"

#include "detection/spo2detect/internal/CSpo2Detector.h"

#include <new>

struct Spo2Detector {
    QEL::Spo2Detect::CSpo2Detector impl;
};

// Both the allocation and the detector's constructor can throw, and either failure reaches the
// caller as null.
extern "C" Spo2Detector* Spo2Detect_CreateObject() {
    try {
        return new Spo2Detector{};
    } catch (...) {
        return nullptr;
    }
}

extern "C" int Spo2Detect_SetParams(Spo2Detector* detector, int sampleRate, int odPercent, int maxOdMs,
                                    int minOdMs) {
    if (detector == nullptr) {
        return 0;
    }
    try {
        // A rejected rate comes back as the same 0 as a null detector, and in both cases the
        // earlier rules and samples remain.
        return detector->impl.SetParams(sampleRate, odPercent, maxOdMs, minOdMs) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

extern "C" int Spo2Detect_PutData(Spo2Detector* detector, const unsigned short* samples, int count) {
    if (detector == nullptr) {
        return 0;
    }
    try {
        return detector->impl.PutData(samples, count) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

extern "C" const Spo2Result* Spo2Detect_GetResult(Spo2Detector* detector) {
    if (detector == nullptr) {
        return nullptr;
    }
    try {
        // The pointer leads into storage held by impl, so the caller must not free it.
        return detector->impl.Result();
    } catch (...) {
        return nullptr;
    }
}

extern "C" void Spo2Detect_DestroyObject(Spo2Detector* detector) {
    // Takes every result handed out with it, since they live inside impl.
    delete detector;
}
