// The exported function interface; no exception leaves it.
#include "detection/legdetect/LegDetect.h"

#include "detection/legdetect/internal/CLegDetector.h"

#include <new>

// Puts one CLegDetector behind an opaque pointer, so C callers need no C++ type. Between creation
// and destruction, calls check that pointer, forward to impl and turn an exception into 0 or null.
struct LegDetector {
    QEL::LegDetect::CLegDetector impl;
};

extern "C" LegDetector* LegDetect_CreateObject() {
    try {
        // Plain new throws when memory runs out; the catch makes that a null, which the other
        // functions accept.
        return new LegDetector{};
    } catch (...) {
        return nullptr;
    }
}

extern "C" int LegDetect_SetParams(LegDetector* detector, int /*modelCode*/, int sampleRate, int sensibility,
                                   int singleMinTime, int singleMaxTime, int plmsMinNumber, int plmsMinTime,
                                   int plmsMaxTime) {
    if (detector == nullptr) {
        return 0;
    }
    try {
        return detector->impl.SetParams(sampleRate, sensibility, singleMinTime, singleMaxTime, plmsMinNumber,
                                        plmsMinTime, plmsMaxTime)
                   ? 1
                   : 0;
    } catch (...) {
        return 0;
    }
}

extern "C" int LegDetect_Analyze(LegDetector* detector, const unsigned short* first,
                                 const unsigned short* second, int count) {
    if (detector == nullptr) {
        return 0;
    }
    try {
        return detector->impl.Analyze(first, second, count) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

extern "C" const LegMovement* LegDetect_GetResult(LegDetector* detector, int* count) {
    // These starting values are the answer for a null detector.
    int n = 0;
    const LegMovement* result = nullptr;
    if (detector != nullptr) {
        try {
            result = detector->impl.Result(n);
        } catch (...) {
            // Result may have set n before it threw; resetting both keeps a nonzero count from
            // accompanying a null array.
            n = 0;
            result = nullptr;
        }
    }
    if (count != nullptr) {
        *count = n;
    }
    return result;
}

extern "C" void LegDetect_DestroyObject(LegDetector* detector) {
    // Deleting null does nothing, so no check is needed.
    delete detector;
}
