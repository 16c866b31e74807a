#pragma once
// Owner of one bad-data detector for C++ callers: created on construction,
// destroyed on destruction, movable, not copyable.

#include "detection/baddatadetect/BadDataDetect.h"

#include <utility>

namespace QEL::BadDataDetect {

class CBadDataDetectorHandle {
public:
    CBadDataDetectorHandle() : m_detector(BadDataDetect_CreateObject()) {}
    ~CBadDataDetectorHandle() { BadDataDetect_DestroyObject(m_detector); }
    CBadDataDetectorHandle(const CBadDataDetectorHandle&) = delete;
    CBadDataDetectorHandle& operator=(const CBadDataDetectorHandle&) = delete;
    CBadDataDetectorHandle(CBadDataDetectorHandle&& other) noexcept
        : m_detector(std::exchange(other.m_detector, nullptr)) {}
    CBadDataDetectorHandle& operator=(CBadDataDetectorHandle&& other) noexcept {
        std::swap(m_detector, other.m_detector);
        return *this;
    }

    // Null only when memory was exhausted.
    BadDataDetector* get() const { return m_detector; }
    explicit operator bool() const { return m_detector != nullptr; }

private:
    BadDataDetector* m_detector;
};

} // namespace QEL::BadDataDetect
