/*
 * Extends the typed element with an id and two flags that read back as exactly 0 or 1.
 */
#pragma once
// An element the user can select and move: the caller's id and two flags.

#include "curve/CKXElement.h"
#include "curve/curve_export.h"

#include <cstdint>

namespace QEL::VY7::Curve::Element {

class CURVE_EXPORT CKXMoveable : public CKXElement {
public:
    // Starts hidden and not selected, so Visible(1) is needed before IsVisible reports 1.
    CKXMoveable() = default;
    // Testing for nonzero matters, as plain narrowing to the byte field would turn 256 into 0.
    CKXMoveable(unsigned type, unsigned id, int visible, int selected)
        : CKXElement(type), m_id(id), m_visible(visible ? 1 : 0), m_selected(selected ? 1 : 0) {}

    void SetID(unsigned id) { m_id = id; }
    unsigned GetID() const { return m_id; }
    void Visible(int visible) { m_visible = visible ? 1 : 0; }
    int IsVisible() const { return m_visible; }
    void Select(int selected) { m_selected = selected ? 1 : 0; }
    int IsSelected() const { return m_selected; }

private:
    unsigned m_id = 0;
    std::uint8_t m_visible = 0;
    std::uint8_t m_selected = 0;
};

} // namespace QEL::VY7::Curve::Element
