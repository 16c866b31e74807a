#pragma once
// Owner of one snore detector for C++ callers: created on construction,
// destroyed on destruction, movable, not copyable.

#include "detection/snoredetect/SnoreDetect.h"

#include <utility>

namespace QEL::SnoreDetect {

class CSnoreDetectorHandle {
public:
    CSnoreDetectorHandle() : m_detector(SnoreDetect_CreateObject()) {}
    ~CSnoreDetectorHandle() { SnoreDetect_DestroyObject(m_detector); }
    CSnoreDetectorHandle(const CSnoreDetectorHandle&) = delete;
    CSnoreDetectorHandle& operator=(const CSnoreDetectorHandle&) = delete;
    CSnoreDetectorHandle(CSnoreDetectorHandle&& other) noexcept
        : m_detector(std::exchange(other.m_detector, nullptr)) {}
    CSnoreDetectorHandle& operator=(CSnoreDetectorHandle&& other) noexcept {
        std::swap(m_detector, other.m_detector);
        return *this;
    }

    // Null only when memory was exhausted.
    SnoreDetector* get() const { return m_detector; }
    explicit operator bool() const { return m_detector != nullptr; }

private:
    SnoreDetector* m_detector;
};

} // namespace QEL::SnoreDetect
