#pragma once
// Owner of one spindle detector for C++ callers: created on construction,
// destroyed on destruction, movable, not copyable.

#include "detection/spindledetect/SpindleDetect.h"

#include <utility>

namespace QEL::SpindleDetect {

class CSpindleDetectorHandle {
public:
    CSpindleDetectorHandle() : m_detector(SpindleDetect_CreateObject()) {}
    ~CSpindleDetectorHandle() { SpindleDetect_DestroyObject(m_detector); }
    CSpindleDetectorHandle(const CSpindleDetectorHandle&) = delete;
    CSpindleDetectorHandle& operator=(const CSpindleDetectorHandle&) = delete;
    CSpindleDetectorHandle(CSpindleDetectorHandle&& other) noexcept
        : m_detector(std::exchange(other.m_detector, nullptr)) {}
    CSpindleDetectorHandle& operator=(CSpindleDetectorHandle&& other) noexcept {
        std::swap(m_detector, other.m_detector);
        return *this;
    }

    // Null only when memory was exhausted.
    SpindleDetector* get() const { return m_detector; }
    explicit operator bool() const { return m_detector != nullptr; }

private:
    SpindleDetector* m_detector;
};

} // namespace QEL::SpindleDetect
