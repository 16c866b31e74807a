// The exported function interface; no exception leaves it.
#include "detection/ecgdetect/EcgDetect.h"

#include "detection/ecgdetect/internal/CEcgDetector.h"

#include <new>

// Puts a C function interface over the C++ detector class, so that callers hold an opaque pointer
// and get plain integers and pointers back. Calls that set values or start an analysis go through
// Guarded, which turns success into 1 and a null object, a refusal or an exception into 0. Array
// results go through Array, which exposes the detector's own vectors without copying. An analysis
// and the reading of its result are mostly separate calls: the first leaves its result in the
// object and a getter then hands out a pointer to it.
struct EcgDetector {
    QEL::EcgDetect::CEcgDetector impl;
};

namespace {

template <typename F>
int Guarded(EcgDetector* detector, F f) {
    // The null test comes before impl is touched, so the lambdas passed in can rely on a real
    // object.
    if (detector == nullptr) {
        return 0;
    }
    try {
        return f(detector->impl) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// The getter is passed as a pointer to member, so one body serves each element type. The result
// points into the object's vector: the caller may write through it but must not free it.
template <typename T>
T* Array(EcgDetector* detector, int* count, std::vector<T>& (QEL::EcgDetect::CEcgDetector::*get)()) {
    int n = 0;
    T* data = nullptr;
    if (detector != nullptr) {
        std::vector<T>& v = (detector->impl.*get)();
        n = static_cast<int>(v.size());
        // data() of an empty vector may be non-null, so null is chosen explicitly to go with a
        // count of 0.
        data = v.empty() ? nullptr : v.data();
    }
    if (count != nullptr) {
        *count = n;
    }
    return data;
}

} // namespace

extern "C" EcgDetector* EcgDetect_CreateObject() {
    // Catches a failed allocation as well as an exception from the detector's constructor; either
    // one gives null.
    try {
        return new EcgDetector{};
    } catch (...) {
        return nullptr;
    }
}

extern "C" void EcgDetect_DestroyObject(EcgDetector* detector) {
    // Deleting null does nothing, so no check is needed.
    delete detector;
}

extern "C" int EcgDetect_SetSignal(EcgDetector* detector, int kind, int sampleRate, int lengthSeconds) {
    return Guarded(detector, [&](auto& d) { return d.SetSignal(kind, sampleRate, lengthSeconds); });
}

extern "C" int EcgDetect_SetDataCallback(EcgDetector* detector, EcgDataCallback callback, void* context) {
    return Guarded(detector, [&](auto& d) {
        d.SetCallback(callback, context);
        return true;
    });
}

extern "C" int EcgDetect_SetRWaves(EcgDetector* detector, const EcgRWave* waves, int count) {
    return Guarded(detector, [&](auto& d) {
        // Refused before the detector is called, so a negative count leaves the waves already set
        // as they were.
        if (count < 0) {
            return false;
        }
        d.SetRWaves(waves, count);
        return true;
    });
}

extern "C" int EcgDetect_SetBeatInfo(EcgDetector* detector, const EcgBeatInfo* beats, int count) {
    return Guarded(detector, [&](auto& d) {
        if (count < 0) {
            return false;
        }
        d.SetBeatInfo(beats, count);
        return true;
    });
}

extern "C" int EcgDetect_DetectRWaves(EcgDetector* detector) {
    return Guarded(detector, [&](auto& d) { return d.DetectRWaves(); });
}

extern "C" EcgRWave* EcgDetect_GetRWaves(EcgDetector* detector, int* count) {
    return Array(detector, count, &QEL::EcgDetect::CEcgDetector::RWaves);
}

extern "C" EcgBeatInfo* EcgDetect_GetBeatInfo(EcgDetector* detector, int* count) {
    return Array(detector, count, &QEL::EcgDetect::CEcgDetector::BeatInfo);
}

extern "C" int EcgDetect_AnalyzeArrhythmia(EcgDetector* detector, ArrhythmiaRuleInput rule) {
    // The rule is a by-value parameter captured by reference, which holds because Guarded runs the
    // lambda before this function returns.
    return Guarded(detector, [&](auto& d) {
        d.AnalyzeArrhythmia(rule);
        return true;
    });
}

extern "C" const ArrhythmiaResult* EcgDetect_GetArrhythmiaResult(EcgDetector* detector) {
    return detector == nullptr ? nullptr : detector->impl.ArrhythmiaRes();
}

extern "C" int EcgDetect_SetHrvBands(EcgDetector* detector, HrvBandLimits bands) {
    return Guarded(detector, [&](auto& d) {
        d.SetHrvBands(bands);
        return true;
    });
}

extern "C" int EcgDetect_AnalyzeHrv(EcgDetector* detector) {
    // One run serves both HRV getters below, the spectra and the statistics.
    return Guarded(detector, [&](auto& d) {
        d.AnalyzeHrv();
        return true;
    });
}

extern "C" HrvSpectrum* EcgDetect_GetHrvContext(EcgDetector* detector, int* count) {
    return Array(detector, count, &QEL::EcgDetect::CEcgDetector::HrvSpectra);
}

extern "C" HrvStatistics* EcgDetect_GetHrvResult(EcgDetector* detector, int* count) {
    return Array(detector, count, &QEL::EcgDetect::CEcgDetector::HrvStats);
}

extern "C" int EcgDetect_SetPttParams(EcgDetector* detector, int systolic, int diastolic) {
    return Guarded(detector, [&](auto& d) {
        d.SetPttParams(systolic, diastolic);
        return true;
    });
}

extern "C" const PttResult* EcgDetect_AnalyzePtt(EcgDetector* detector) {
    if (detector == nullptr) {
        return nullptr;
    }
    // Guarded can only return an int, so this function repeats its null check and catch to return
    // a pointer.
    try {
        return detector->impl.AnalyzePtt();
    } catch (...) {
        return nullptr;
    }
}

extern "C" void EcgDetect_FreePttResult(EcgDetector* detector, int* count) {
    // The count is cleared even when the object is null.
    if (count != nullptr) {
        *count = 0;
    }
    if (detector != nullptr) {
        detector->impl.FreePtt();
    }
}

extern "C" int EcgDetect_AnalyzeSt(EcgDetector* detector, StAnalysisInput input) {
    return Guarded(detector, [&](auto& d) {
        d.AnalyzeSt(input);
        return true;
    });
}

extern "C" const StResult* EcgDetect_GetStResult(EcgDetector* detector) {
    return detector == nullptr ? nullptr : detector->impl.StRes();
}
