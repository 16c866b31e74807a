// The exported function interface; no exception leaves it.
#include "detection/respdetect/RespDetect.h"

#include "detection/respdetect/internal/CRespDetector.h"

// The header only declares this type, so callers hold a bare pointer and the C++ class stays out
// of the C interface.
struct RespDetector {
    QEL::RespDetect::CRespDetector impl;
};

extern "C" RespDetector* RespDetect_CreateObject() {
    try {
        return new RespDetector{};
    } catch (...) {
        return nullptr;
    }
}

extern "C" int RespDetect_SetParams(RespDetector* detector, const RespChannelDesc* channels, int count,
                                    const RespSpo2Desc* spo2) {
    if (detector == nullptr) {
        return 0;
    }
    try {
        return detector->impl.SetParams(channels, count, spo2) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

extern "C" const RespEvent* RespDetect_Analyze(RespDetector* detector, const RespBlockData* records,
                                               int count, int* nResults) {
    // Checked first because the count is written through it next; each later return of null then
    // leaves that count at 0.
    if (nResults == nullptr) {
        return nullptr;
    }
    *nResults = 0;
    if (detector == nullptr) {
        return nullptr;
    }
    try {
        if (!detector->impl.Analyze(records, count)) {
            return nullptr;
        }
    } catch (...) {
        return nullptr;
    }
    // A reference, not a copy: the pointer returned below leads into the detector's own vector, so
    // it dies with the detector. An empty result gives null.
    const std::vector<RespEvent>& events = detector->impl.Result();
    if (events.empty()) {
        return nullptr;
    }
    *nResults = static_cast<int>(events.size());
    return events.data();
}

extern "C" void RespDetect_DestroyObject(RespDetector* detector) {
    delete detector;
}
