#pragma once
// Internal: the ordered-list rules of one event group (sorted by start,
// equal starts in insertion order, no overlaps expected).

#include "curve/CKXEvent.h"
#include "curve/curve_export.h"

#include <functional>
#include <list>

namespace QEL::VY7::Curve {

class CURVE_EXPORT CEventList {
public:
    using List = std::list<Element::CKXEvent>;

    // Appended when the list is empty or its last event ends at or before the
    // start, else before the first event that starts later.
    static Element::CKXEvent* Insert(List& list, const Element::CKXEvent& event);
    using Release = std::function<void(const Element::CKXEvent*)>;

    static Element::CKXEvent* FindByID(List& list, unsigned id);
    // Erases the event when it is in the list, telling `release` first; true when it was.
    static bool Erase(List& list, const Element::CKXEvent* event, const Release& release);
    // Erases every event of the type, telling `release` of each first.
    static void EraseType(List& list, unsigned type, const Release& release);
    // Takes the events of the type out of the list, in their order (the nodes move, nothing is copied).
    static List TakeType(List& list, unsigned type);
    // [start, end) overlaps an event (touching ends do not).
    static bool Conflicts(const List& list, int start, int end);
    // First event whose end is greater than `min` (events in view from here).
    static List::iterator FirstInView(List& list, int min);
    // Stable merge by start; of equal starts the target's events come first.
    static void Merge(List& target, List& source);
    static void Extreme(const List& list, const Element::CKXEvent* event, int& low, int& high);
    static void Extreme(const List& list, int time, int& low, int& high);
    // Of the events in view [min, max), the first with start < t < end.
    static Element::CKXEvent* HitInView(List& list, int min, int max, int t);
    // Of the events in view, the first whose end or start column lies within
    // 3 px of x; on a shared edge the following event wins when it is
    // selected or shorter. edge: 1 start, 2 end.
    static Element::CKXEvent* EdgeInView(List& list, int min, int max, int x,
                                         const std::function<int(int)>& columnOf, int& edge);
};

} // namespace QEL::VY7::Curve
