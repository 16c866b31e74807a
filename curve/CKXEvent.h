#pragma once
// A scored event: a time interval [start, end) in ms with a type, an id and
// an event group (0 scored events, 1 bad data, 2 characteristic waves).

#include "curve/CKXMoveable.h"
#include "curve/curve_export.h"

#include <cstdint>

namespace QEL::VY7::Curve::Element {

class CURVE_EXPORT CKXEvent : public CKXMoveable {
public:
    CKXEvent() = default;
    // Invisible, group 0, type and id 0.
    CKXEvent(int start, int end) : m_start(start), m_end(end) {}
    // Visible and not selected: the form curves use when they add an event.
    CKXEvent(unsigned group, unsigned type, unsigned id, int start, int end)
        : CKXMoveable(type, id, 1, 0), m_group(static_cast<std::uint16_t>(group)), m_start(start),
          m_end(end) {}

    unsigned GetGroup() const { return m_group; }
    void SetStart(int start) { m_start = start; }
    int GetStart() const { return m_start; }
    void SetEnd(int end) { m_end = end; }
    int GetEnd() const { return m_end; }
    int GetSpan() const { return m_end - m_start; }

    static bool CompareByStart(const CKXEvent& a, const CKXEvent& b) { return a.m_start < b.m_start; }
    static bool CompareByEnd(const CKXEvent& a, const CKXEvent& b) { return a.m_end < b.m_end; }

private:
    std::uint16_t m_group = 0;
    int m_start = 0;
    int m_end = 0;
};

} // namespace QEL::VY7::Curve::Element
