#pragma once
// Owner of one K-complex detector for C++ callers: created on construction,
// destroyed on destruction, movable, not copyable.

#include "detection/kcomplexdetect/KComplexDetect.h"

#include <utility>

namespace QEL::KComplexDetect {

class CKComplexDetectorHandle {
public:
    CKComplexDetectorHandle() : m_detector(KComplexDetect_CreateObject()) {}
    ~CKComplexDetectorHandle() { KComplexDetect_DestroyObject(m_detector); }
    CKComplexDetectorHandle(const CKComplexDetectorHandle&) = delete;
    CKComplexDetectorHandle& operator=(const CKComplexDetectorHandle&) = delete;
    CKComplexDetectorHandle(CKComplexDetectorHandle&& other) noexcept
        : m_detector(std::exchange(other.m_detector, nullptr)) {}
    CKComplexDetectorHandle& operator=(CKComplexDetectorHandle&& other) noexcept {
        std::swap(m_detector, other.m_detector);
        return *this;
    }

    // Null only when memory was exhausted.
    KComplexDetector* get() const { return m_detector; }
    explicit operator bool() const { return m_detector != nullptr; }

private:
    KComplexDetector* m_detector;
};

} // namespace QEL::KComplexDetect
