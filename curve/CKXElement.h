#pragma once
// Base of scored elements: an element type code (category << 8 | item).

#include "curve/curve_export.h"

namespace QEL::VY7::Curve::Element {

class CURVE_EXPORT CKXElement {
public:
    CKXElement() = default;
    explicit CKXElement(unsigned type) : m_type(type) {}

    void SetType(unsigned type) { m_type = type; }
    unsigned GetType() const { return m_type; }

private:
    unsigned m_type = 0;
};

} // namespace QEL::VY7::Curve::Element
