// The curve's events: adding, finding, moving and removing them, the rules
// for changing them, and where a point meets one on screen.
#include "curve/CKXCurve.h"

#include "curve/CKXCurveHost.h"
#include "curve/internal/CEventList.h"

namespace QEL::VY7::Curve {

using Element::CKXEvent;

// Reads none of the m_addEnabled flags, so a caller that must respect them asks IsAddEventEnabled
// first. The returned pointer comes from CEventList::Insert.
CKXEvent* CKXCurve::AddEvent(EventGroups group, int type, unsigned id, int start, int end) {
    return CEventList::Insert(m_events[group], CKXEvent(group, static_cast<unsigned>(type), id, start, end));
}

CKXEvent* CKXCurve::AddEvent(EventList& list, const CKXEvent& event) {
    return CEventList::Insert(list, event);
}

// Groups are searched in index order and the first match wins, so an id used in two groups yields
// the event of the lower group.
CKXEvent* CKXCurve::GetEventByID(unsigned id) {
    for (auto& list : m_events)
        if (CKXEvent* event = CEventList::FindByID(list, id))
            return event;
    return nullptr;
}

// Yields the first event of the lowest group that holds one, or null when all groups are empty.
CKXEvent* CKXCurve::GetUniqueEvent() {
    for (auto& list : m_events)
        if (!list.empty())
            return &list.front();
    return nullptr;
}

// Returns 0 when this curve has no event with that id. Without a host there is nothing to show,
// yet the result is still 1.
int CKXCurve::SelectEvent(unsigned id) {
    CKXEvent* event = GetEventByID(id);
    if (!event)
        return 0;
    if (m_host)
        m_host->ShowEventSelected(this, event);
    return 1;
}

// Exchanges just the event lists; add and change flags, defaults and bindings stay with their
// curves. A null or identical curve changes nothing.
void CKXCurve::SwapEvent(CKXCurve* other, EventGroups group) {
    if (!other || other == this)
        return;
    m_events[group].swap(other->m_events[group]);
}

void CKXCurve::SwapEvent(CKXCurve* other) {
    if (!other || other == this)
        return;
    for (int g = 0; g < kEventGroupCount; ++g)
        m_events[g].swap(other->m_events[g]);
}

// Takes the events of one type out of the group and merges them into the same group of the target.
// If the selected event is among them, the host is told its new curve.
void CKXCurve::MoveEvent(CKXCurve* target, EventGroups group, int type) {
    if (!target || target == this)
        return;
    // Read before the lists change, because SelectedEventOn(this) finds the event only while it
    // lies on this curve.
    CKXEvent* selected = m_host ? m_host->SelectedEventOn(this) : nullptr;
    const bool reselect = selected && selected->GetType() == static_cast<unsigned>(type) &&
                          selected->GetGroup() == static_cast<unsigned>(group);
    EventList moved = CEventList::TakeType(m_events[group], static_cast<unsigned>(type));
    CEventList::Merge(target->m_events[group], moved);
    // No host check is needed: reselect can be true only if selected came from a non-null m_host.
    if (reselect)
        m_host->ShowEventSelected(target, selected);
}

// Like the overload with a type, but the group's whole list is merged, so the selected event needs
// to match by group alone.
void CKXCurve::MoveEvent(CKXCurve* target, EventGroups group) {
    if (!target || target == this)
        return;
    CKXEvent* selected = m_host ? m_host->SelectedEventOn(this) : nullptr;
    const bool reselect = selected && selected->GetGroup() == static_cast<unsigned>(group);
    CEventList::Merge(target->m_events[group], m_events[group]);
    // List nodes move without copying, so the selected event is still the same object.
    if (reselect)
        m_host->ShowEventSelected(target, selected);
}

// Works group by group, so whichever group holds the selected event hands the selection over. Each
// call rejects a null or identical target itself.
void CKXCurve::MoveEvent(CKXCurve* target) {
    for (int g = 0; g < kEventGroupCount; ++g)
        MoveEvent(target, static_cast<EventGroups>(g));
}

// Passed as the callback to the CEventList erase calls, so the host can let go of an event that is
// being erased.
void CKXCurve::ReleaseSelection(const CKXEvent* event) {
    if (m_host)
        m_host->ForgetEvent(event);
}

// Tries the groups in turn and stops at the first whose Erase reports success, since an event lies
// in one list.
void CKXCurve::RemoveEvent(CKXEvent* event) {
    for (auto& list : m_events)
        if (CEventList::Erase(list, event, [this](const CKXEvent* e) { ReleaseSelection(e); }))
            return;
}

void CKXCurve::RemoveEvent(unsigned id) {
    if (CKXEvent* event = GetEventByID(id))
        RemoveEvent(event);
}

void CKXCurve::RemoveEventByType(EventGroups group, int type) {
    CEventList::EraseType(m_events[group], static_cast<unsigned>(type),
                          [this](const CKXEvent* e) { ReleaseSelection(e); });
}

void CKXCurve::RemoveEventByType(int type) {
    for (int g = 0; g < kEventGroupCount; ++g)
        RemoveEventByType(static_cast<EventGroups>(g), type);
}

// Clears the list in one go instead of erasing through a callback, so the one event the host may
// point at is handled up front.
void CKXCurve::RemoveEventByGroup(EventGroups group) {
    CKXEvent* selected = m_host ? m_host->SelectedEventOn(this) : nullptr;
    // Must come before clear(), which destroys the events; afterwards the host would hold a
    // dangling pointer and GetGroup() would read freed memory.
    if (selected && selected->GetGroup() == static_cast<unsigned>(group))
        m_host->ForgetEvent(selected);
    m_events[group].clear();
}

// As in RemoveEventByGroup, the host forgets the selected event before the lists are emptied,
// whatever its group.
void CKXCurve::RemoveAllEvent() {
    if (CKXEvent* selected = m_host ? m_host->SelectedEventOn(this) : nullptr)
        m_host->ForgetEvent(selected);
    for (auto& list : m_events)
        list.clear();
}

int CKXCurve::IsEventConflict(EventGroups group, int start, int end) const {
    return CEventList::Conflicts(m_events[group], start, end) ? 1 : 0;
}

// CKXCurveGroup overrides RemoveAllPoints, so on a group this also empties the points of the
// sub-curves, while events go from this curve alone.
void CKXCurve::RemoveAllData() {
    RemoveAllPoints();
    RemoveAllEvent();
}

int CKXCurve::SetDefaultEvent(EventGroups group, unsigned type) {
    m_defaultEventGroup = group;
    m_defaultEventType = type;
    return 1;
}

void CKXCurve::EnableAddEvent(EventGroups group, int enable) {
    m_addEnabled[group] = enable != 0;
}
void CKXCurve::EnableAddEvent(int enable) {
    m_addEnabled.fill(enable != 0);
}
int CKXCurve::IsAddEventEnabled(EventGroups group) const {
    return m_addEnabled[group] ? 1 : 0;
}
// These flags decide which groups IsPointInEvent and IsPointOnEventEdge search when their all
// argument is 0.
void CKXCurve::EnableChangeEvent(EventGroups group, int enable) {
    m_changeEnabled[group] = enable != 0;
}
void CKXCurve::EnableChangeEvent(int enable) {
    m_changeEnabled.fill(enable != 0);
}
int CKXCurve::IsChangeEventEnabled(EventGroups group) const {
    return m_changeEnabled[group] ? 1 : 0;
}

// Position 1 of a binding holds the main curve's id. A group with no binding, or with fewer than
// two entries, is its own main curve. The result is null when a binding exists but there is no
// host or the host has no curve with that id, so callers must check it.
CKXCurve* CKXCurve::GetMainBindCurve(EventGroups group) const {
    const Binding* binding = m_bindings[group];
    if (!binding || binding->size() < 2)
        return const_cast<CKXCurve*>(this);
    const unsigned mainId = (*binding)[1];
    return m_host ? m_host->CurveOf(mainId) : nullptr;
}

// True if some group's binding names this curve at position 1. An unbound curve gives 0 here,
// although GetMainBindCurve returns the curve itself.
int CKXCurve::IsMainBindCurve() const {
    for (const Binding* binding : m_bindings)
        if (binding && binding->size() >= 2 && (*binding)[1] == m_id)
            return 1;
    return 0;
}

// Only the x coordinate counts; the row is not checked. Events come from each group's main bound
// curve but are tested against this curve's own time range. The shortest hit wins, so an event of
// 5 s inside one of 30 s can still be picked; on equal spans the lower group stays.
CKXEvent* CKXCurve::IsPointInEvent(QPoint p, int all) {
    const int t = HAxisPointToValue(p.x());
    CKXEvent* best = nullptr;
    for (int g = 0; g < kEventGroupCount; ++g) {
        if (!all && !m_changeEnabled[g])
            continue;
        CKXCurve* main = GetMainBindCurve(static_cast<EventGroups>(g));
        CKXEvent* hit = main ? CEventList::HitInView(main->m_events[g], m_hAxisMin, m_hAxisMax, t) : nullptr;
        if (hit && (!best || hit->GetSpan() < best->GetSpan()))
            best = hit;
    }
    return best;
}

// Edges are compared in pixels, through column, rather than in time. Groups and bound curves are
// chosen as in IsPointInEvent, and the shortest event wins unless a hit is selected. With no hit,
// edge is 0 and the result null.
CKXEvent* CKXCurve::IsPointOnEventEdge(QPoint p, int& edge, int all) {
    CKXEvent* best = nullptr;
    int bestEdge = 0;
    const auto column = [this](int ms) { return HAxisValueToPoint(ms); };
    for (int g = 0; g < kEventGroupCount; ++g) {
        if (!all && !m_changeEnabled[g])
            continue;
        CKXCurve* main = GetMainBindCurve(static_cast<EventGroups>(g));
        if (!main)
            continue;
        int hitEdge = 0;
        CKXEvent* hit =
            CEventList::EdgeInView(main->m_events[g], m_hAxisMin, m_hAxisMax, p.x(), column, hitEdge);
        if (!hit)
            continue;
        // A selected event's edge wins at once.
        if (hit->IsSelected()) {
            // Returning here drops any shorter event found in an earlier group, so the selected
            // event keeps its edge where several meet.
            edge = hitEdge;
            return hit;
        }
        if (!best || hit->GetSpan() < best->GetSpan()) {
            best = hit;
            bestEdge = hitEdge;
        }
    }
    edge = best ? bestEdge : 0;
    return best;
}

// The sides follow the event's times on this curve's axis, while top and bottom are those of the
// title rectangle. With a null argument the rectangle is left as it was.
void CKXCurve::GetEventRect(const CKXEvent* event, CKXRect* rect) const {
    if (!event || !rect)
        return;
    *rect = CKXRect(HAxisValueToPoint(event->GetStart()), m_titleRect.top, HAxisValueToPoint(event->GetEnd()),
                    m_titleRect.bottom);
    if (event->IsSelected())
        rect->Inflate(4);
}

// The limits start wide open, so a null event yields INT_MIN to INT_MAX, meaning no restriction.
void CKXCurve::GetEventExtreme(const CKXEvent* event, int& low, int& high) const {
    low = INT_MIN;
    high = INT_MAX;
    if (!event)
        return;
    // The remainder keeps the index inside m_events even if the event carries a group number
    // beyond the last group.
    CEventList::Extreme(m_events[event->GetGroup() % kEventGroupCount], event, low, high);
}

void CKXCurve::GetEventExtreme(EventGroups group, int time, int& low, int& high) const {
    CEventList::Extreme(m_events[group], time, low, high);
}

} // namespace QEL::VY7::Curve
