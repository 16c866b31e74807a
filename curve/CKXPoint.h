#pragma once
// One sample of a curve: time in ms and a 24-bit signed value packed with an
// 8-bit flag (nonzero: joined to the point before it).

#include "curve/curve_export.h"

#include <cstdint>

namespace QEL::VY7::Curve::Element {

class CURVE_EXPORT CKXPoint {
public:
    CKXPoint() = default;
    CKXPoint(int h, int value, int flag) : m_h(h), m_packed(Pack(value, flag)) {}

    void SetHAxisValue(int h) { m_h = h; }
    int GetHAxisValue() const { return m_h; }
    // Replaces the low 24 bits and keeps the flag.
    void SetVAxisValue(int value) {
        m_packed = (m_packed & 0xFF000000u) | (static_cast<std::uint32_t>(value) & 0xFFFFFFu);
    }
    int GetVAxisValue() const { return static_cast<std::int32_t>(m_packed << 8) >> 8; }
    // The flag byte as a signed 8-bit number.
    int IsContinuous() const { return static_cast<std::int8_t>(m_packed >> 24); }
    bool IsJoined() const { return (m_packed >> 24) != 0; }

    static bool CompareByHAxisValue(const CKXPoint& a, const CKXPoint& b) { return a.m_h < b.m_h; }
    static bool CompareByVAxisValue(const CKXPoint& a, const CKXPoint& b) {
        return a.GetVAxisValue() < b.GetVAxisValue();
    }

    static std::uint32_t Pack(int value, int flag) {
        return (static_cast<std::uint32_t>(flag) << 24) | (static_cast<std::uint32_t>(value) & 0xFFFFFFu);
    }

private:
    int m_h = 0;
    std::uint32_t m_packed = 0;
};

} // namespace QEL::VY7::Curve::Element
