#pragma once
// Owner of one leg-movement detector for C++ callers: created on
// construction, destroyed on destruction, movable, not copyable.

#include "detection/legdetect/LegDetect.h"

#include <utility>

namespace QEL::LegDetect {

class CLegDetectorHandle {
public:
    CLegDetectorHandle() : m_detector(LegDetect_CreateObject()) {}
    ~CLegDetectorHandle() { LegDetect_DestroyObject(m_detector); }
    CLegDetectorHandle(const CLegDetectorHandle&) = delete;
    CLegDetectorHandle& operator=(const CLegDetectorHandle&) = delete;
    CLegDetectorHandle(CLegDetectorHandle&& other) noexcept
        : m_detector(std::exchange(other.m_detector, nullptr)) {}
    CLegDetectorHandle& operator=(CLegDetectorHandle&& other) noexcept {
        std::swap(m_detector, other.m_detector);
        return *this;
    }

    // Null only when memory was exhausted.
    LegDetector* get() const { return m_detector; }
    explicit operator bool() const { return m_detector != nullptr; }

private:
    LegDetector* m_detector;
};

} // namespace QEL::LegDetect
