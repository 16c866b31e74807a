/*
 * A plain value that ties a letter and an id to a time and a value, with comparisons for ordering
 * by either.
 */
#pragma once
// A beat tag of a heart curve: a letter standing on a point.

#include "curve/curve_export.h"

namespace QEL::VY7::Curve::Element {

class CURVE_EXPORT CKXTag {
public:
    CKXTag() = default;
    CKXTag(int h, int value, unsigned char tag, unsigned id) : m_id(id), m_h(h), m_value(value), m_tag(tag) {}

    void SetID(unsigned id) { m_id = id; }
    unsigned GetID() const { return m_id; }
    void SetHAxisValue(int h) { m_h = h; }
    int GetHAxisValue() const { return m_h; }
    void SetVAxisValue(int value) { m_value = value; }
    int GetVAxisValue() const { return m_value; }
    void SetTag(unsigned char tag) { m_tag = tag; }
    unsigned char GetTag() const { return m_tag; }

    // Tags at the same time compare as equal, so an unstable sort may leave them in any order.
    static bool CompareByHAxisValue(const CKXTag& a, const CKXTag& b) { return a.m_h < b.m_h; }
    static bool CompareByVAxisValue(const CKXTag& a, const CKXTag& b) { return a.m_value < b.m_value; }

private:
    unsigned m_id = 0;
    int m_h = 0;
    // A full int, not cut to 24 bits like a point's value.
    int m_value = 0;
    unsigned char m_tag = 0;
};

} // namespace QEL::VY7::Curve::Element
