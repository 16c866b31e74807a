#pragma once
// Owner of one ECG object for C++ callers: created on
// construction, destroyed on destruction, movable, not copyable.

#include "detection/ecgdetect/EcgDetect.h"

#include <utility>

namespace QEL::EcgDetect {

class CEcgDetectorHandle {
public:
    CEcgDetectorHandle() : m_detector(EcgDetect_CreateObject()) {}
    ~CEcgDetectorHandle() { EcgDetect_DestroyObject(m_detector); }
    CEcgDetectorHandle(const CEcgDetectorHandle&) = delete;
    CEcgDetectorHandle& operator=(const CEcgDetectorHandle&) = delete;
    CEcgDetectorHandle(CEcgDetectorHandle&& other) noexcept
        : m_detector(std::exchange(other.m_detector, nullptr)) {}
    CEcgDetectorHandle& operator=(CEcgDetectorHandle&& other) noexcept {
        std::swap(m_detector, other.m_detector);
        return *this;
    }

    // Null only when memory was exhausted.
    EcgDetector* get() const { return m_detector; }
    explicit operator bool() const { return m_detector != nullptr; }

private:
    EcgDetector* m_detector;
};

} // namespace QEL::EcgDetect
