#pragma once
// Owner of one arousal detector for C++ callers: created on construction,
// destroyed on destruction, movable, not copyable.

#include "detection/arousal/Arousal.h"

#include <utility>

namespace QEL::Arousal {

class CArousalDetectorHandle {
public:
    CArousalDetectorHandle() : m_detector(Arousal_CreateObject()) {}
    ~CArousalDetectorHandle() { Arousal_DestroyObject(m_detector); }
    CArousalDetectorHandle(const CArousalDetectorHandle&) = delete;
    CArousalDetectorHandle& operator=(const CArousalDetectorHandle&) = delete;
    CArousalDetectorHandle(CArousalDetectorHandle&& other) noexcept
        : m_detector(std::exchange(other.m_detector, nullptr)) {}
    CArousalDetectorHandle& operator=(CArousalDetectorHandle&& other) noexcept {
        std::swap(m_detector, other.m_detector);
        return *this;
    }

    // Null only when memory was exhausted.
    ArousalDetector* get() const { return m_detector; }
    explicit operator bool() const { return m_detector != nullptr; }

private:
    ArousalDetector* m_detector;
};

} // namespace QEL::Arousal
