#pragma once
// One entry of the stage runs: from `time` on the stage is the type code
// (-1: no stage).

#include "curve/CKXElement.h"
#include "curve/curve_export.h"

namespace QEL::VY7::Curve::Element {

class CURVE_EXPORT CKXStage : public CKXElement {
public:
    CKXStage() = default;
    CKXStage(int time, int type) : CKXElement(static_cast<unsigned>(type)), m_time(time) {}

    int GetTime() const { return m_time; }
    void SetTime(int time) { m_time = time; }
    // The stage code as the signed value it was given.
    int GetStage() const { return static_cast<int>(GetType()); }

    static bool CompareByTime(const CKXStage& a, const CKXStage& b) { return a.m_time < b.m_time; }

private:
    int m_time = 0;
};

} // namespace QEL::VY7::Curve::Element
