#pragma once
// A time label: a vertical marker across the whole curve window.

#include "curve/CKXMoveable.h"
#include "curve/curve_export.h"

namespace QEL::VY7::Curve::Element {

class CURVE_EXPORT CKXLabel : public CKXMoveable {
public:
    CKXLabel() = default;
    // Visible and not selected.
    CKXLabel(int time, unsigned type, unsigned id) : CKXMoveable(type, id, 1, 0), m_time(time) {}

    void SetTime(int time) { m_time = time; }
    int GetTime() const { return m_time; }

    static bool CompareByTime(const CKXLabel& a, const CKXLabel& b) { return a.m_time < b.m_time; }

private:
    int m_time = 0;
};

} // namespace QEL::VY7::Curve::Element
