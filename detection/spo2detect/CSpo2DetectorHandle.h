#pragma once
// Owner of one desaturation detector for C++ callers: created on
// construction, destroyed on destruction, movable, not copyable.

#include "detection/spo2detect/Spo2Detect.h"

#include <utility>

namespace QEL::Spo2Detect {

class CSpo2DetectorHandle {
public:
    CSpo2DetectorHandle() : m_detector(Spo2Detect_CreateObject()) {}
    ~CSpo2DetectorHandle() { Spo2Detect_DestroyObject(m_detector); }
    CSpo2DetectorHandle(const CSpo2DetectorHandle&) = delete;
    CSpo2DetectorHandle& operator=(const CSpo2DetectorHandle&) = delete;
    CSpo2DetectorHandle(CSpo2DetectorHandle&& other) noexcept
        : m_detector(std::exchange(other.m_detector, nullptr)) {}
    CSpo2DetectorHandle& operator=(CSpo2DetectorHandle&& other) noexcept {
        std::swap(m_detector, other.m_detector);
        return *this;
    }

    // Null only when memory was exhausted.
    Spo2Detector* get() const { return m_detector; }
    explicit operator bool() const { return m_detector != nullptr; }

private:
    Spo2Detector* m_detector;
};

} // namespace QEL::Spo2Detect
