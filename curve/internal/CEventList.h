#pragma once
// Internal: the ordered-list rules of one event group (sorted by start,
// equal starts in insertion order, no overlaps expected).

#include "curve/CKXEvent.h"
#include "curve/curve_export.h"

#include <list>

namespace QEL::VY7::Curve {

class CURVE_EXPORT CEventList {
public:
    using List = std::list<Element::CKXEvent>;

    // Appended when the list is empty or its last event ends at or before the
    // start, else before the first event that starts later.
    static Element::CKXEvent* Insert(List& list, const Element::CKXEvent& event);
    // [start, end) overlaps an event (touching ends do not).
    static bool Conflicts(const List& list, int start, int end);
    // First event whose end is greater than `min` (events in view from here).
    static List::iterator FirstInView(List& list, int min);
    // Stable merge by start; of equal starts the target's events come first.
    static void Merge(List& target, List& source);
    static void Extreme(const List& list, const Element::CKXEvent* event, int& low, int& high);
    static void Extreme(const List& list, int time, int& low, int& high);
};

} // namespace QEL::VY7::Curve
