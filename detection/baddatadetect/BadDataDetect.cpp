// The exported function interface; no exception leaves it.
#include "detection/baddatadetect/BadDataDetect.h"

#include "detection/baddatadetect/internal/CBadDataDetector.h"

// Completes the type the header only declares, so callers hold a bare pointer. The detector is a
// value member, so deleting this struct frees everything.
struct BadDataDetector {
    QEL::BadDataDetect::CBadDataDetector impl;
};

extern "C" BadDataDetector* BadDataDetect_CreateObject() {
    try {
        return new BadDataDetector{};
    } catch (...) {
        return nullptr;
    }
}

extern "C" int BadDataDetect_SetThresh(BadDataDetector* detector, int sampleRate, int upperLimit,
                                       int lowerLimit) {
    if (detector == nullptr) {
        return 0;
    }
    // Needs no try block: the call only compares and assigns integers.
    return detector->impl.SetThresh(sampleRate, upperLimit, lowerLimit) ? 1 : 0;
}

extern "C" const BadDataEvent* BadDataDetect_Analyze(BadDataDetector* detector, const unsigned short* samples,
                                                     int count, int* nEvents) {
    // Checked before the detector, because the count is set to 0 even when the detector is null.
    if (nEvents == nullptr) {
        return nullptr;
    }
    *nEvents = 0;
    if (detector == nullptr) {
        return nullptr;
    }
    try {
        const std::vector<BadDataEvent>& events = detector->impl.Analyze(samples, count);
        // Tested explicitly, since data() of an empty vector need not be null.
        if (events.empty()) {
            return nullptr;
        }
        *nEvents = static_cast<int>(events.size());
        return events.data();
    } catch (...) {
        return nullptr;
    }
}

extern "C" void BadDataDetect_DestroyObject(BadDataDetector* detector) {
    delete detector;
}
