#pragma once
// Owner of one respiratory-event detector for C++ callers: created on construction,
// destroyed on destruction, movable, not copyable.

#include "detection/respdetect/RespDetect.h"

#include <utility>

namespace QEL::RespDetect {

class CRespDetectorHandle {
public:
    CRespDetectorHandle() : m_detector(RespDetect_CreateObject()) {}
    ~CRespDetectorHandle() { RespDetect_DestroyObject(m_detector); }
    CRespDetectorHandle(const CRespDetectorHandle&) = delete;
    CRespDetectorHandle& operator=(const CRespDetectorHandle&) = delete;
    CRespDetectorHandle(CRespDetectorHandle&& other) noexcept
        : m_detector(std::exchange(other.m_detector, nullptr)) {}
    CRespDetectorHandle& operator=(CRespDetectorHandle&& other) noexcept {
        std::swap(m_detector, other.m_detector);
        return *this;
    }

    // Null only when memory was exhausted.
    RespDetector* get() const { return m_detector; }
    explicit operator bool() const { return m_detector != nullptr; }

private:
    RespDetector* m_detector;
};

} // namespace QEL::RespDetect
