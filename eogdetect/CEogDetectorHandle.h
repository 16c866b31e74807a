#pragma once
// Owner of one eye-movement detector for C++ callers: created on
// construction, destroyed on destruction, movable, not copyable.

#include "eogdetect/EogDetect.h"

#include <utility>

namespace QEL::EogDetect {

class CEogDetectorHandle {
public:
    CEogDetectorHandle() : m_detector(Ana_EOG_CreatObject()) {}
    ~CEogDetectorHandle() { Ana_EOG_DestroyObject(m_detector); }
    CEogDetectorHandle(const CEogDetectorHandle&) = delete;
    CEogDetectorHandle& operator=(const CEogDetectorHandle&) = delete;
    CEogDetectorHandle(CEogDetectorHandle&& other) noexcept
        : m_detector(std::exchange(other.m_detector, nullptr)) {}
    CEogDetectorHandle& operator=(CEogDetectorHandle&& other) noexcept {
        std::swap(m_detector, other.m_detector);
        return *this;
    }

    // Null only when memory was exhausted.
    EogDetector* get() const { return m_detector; }
    explicit operator bool() const { return m_detector != nullptr; }

private:
    EogDetector* m_detector;
};

} // namespace QEL::EogDetect
