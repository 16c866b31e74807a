/*
 * Works on a caller's list of events kept in order of start time: inserting, removing, merging,
 * finding free space around an event or time, and hit testing. The functions keep no state of
 * their own. The searches in view and the neighbour limits rely on that order and on events not
 * overlapping, which Insert does not check; Conflicts answers that question.
 */
#include "curve/internal/CEventList.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace QEL::VY7::Curve {

using Element::CKXEvent;

CKXEvent* CEventList::Insert(List& list, const CKXEvent& event) {
    // Events that arrive in time order take this short way without a search. After [0,10) and
    // [20,30), a start of 30 is appended, while a start of 12 goes before 20.
    if (list.empty() || list.back().GetEnd() <= event.GetStart()) {
        list.push_back(event);
        return &list.back();
    }
    auto it = std::upper_bound(list.begin(), list.end(), event, CKXEvent::CompareByStart);
    return &*list.insert(it, event);
}

CKXEvent* CEventList::FindByID(List& list, unsigned id) {
    for (auto& e : list)
        if (e.GetID() == id)
            return &e;
    return nullptr;
}

bool CEventList::Erase(List& list, const CKXEvent* event, const Release& release) {
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (&*it == event) {
            // The callback runs while the event still exists, so it can read it and drop
            // references to it.
            release(event);
            list.erase(it);
            return true;
        }
    }
    return false;
}

void CEventList::EraseType(List& list, unsigned type, const Release& release) {
    for (auto it = list.begin(); it != list.end();) {
        if (it->GetType() == type) {
            release(&*it);
            it = list.erase(it);
        } else {
            ++it;
        }
    }
}

CEventList::List CEventList::TakeType(List& list, unsigned type) {
    List taken;
    for (auto it = list.begin(); it != list.end();) {
        // Taken before the splice, because afterwards the iterator belongs to the other list and
        // stepping it would walk there.
        auto next = std::next(it);
        if (it->GetType() == type)
            taken.splice(taken.end(), list, it);
        it = next;
    }
    return taken;
}

bool CEventList::Conflicts(const List& list, int start, int end) {
    // An event [10,20) does not conflict with 20 to 30, since 20 < 20 fails, but it does with 19
    // to 30.
    return std::any_of(list.begin(), list.end(),
                       [start, end](const CKXEvent& e) { return e.GetStart() < end && start < e.GetEnd(); });
}

CEventList::List::iterator CEventList::FirstInView(List& list, int min) {
    return std::find_if(list.begin(), list.end(), [min](const CKXEvent& e) { return e.GetEnd() > min; });
}

void CEventList::Merge(List& target, List& source) {
    // std::list::merge keeps the target's element first on equal keys.
    target.merge(source, CKXEvent::CompareByStart);
}

// The limits are the previous event's end and the next one's start. A side without a neighbour
// stays at INT_MIN or INT_MAX, as do both when the event is not in the list.
void CEventList::Extreme(const List& list, const CKXEvent* event, int& low, int& high) {
    low = INT_MIN;
    high = INT_MAX;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (&*it != event)
            continue;
        if (it != list.begin())
            low = std::prev(it)->GetEnd();
        if (std::next(it) != list.end())
            high = std::next(it)->GetStart();
        return;
    }
}

void CEventList::Extreme(const List& list, int time, int& low, int& high) {
    low = INT_MIN;
    high = INT_MAX;
    if (list.empty())
        return;
    // With events [0,10) and [20,30), time 15 gives 10 and 20, and time 40 gives 30 and INT_MAX.
    auto r =
        std::find_if(list.begin(), list.end(), [time](const CKXEvent& e) { return e.GetStart() >= time; });
    if (r == list.end()) {
        low = list.back().GetEnd();
        return;
    }
    if (r != list.begin())
        low = std::prev(r)->GetEnd();
    high = r->GetStart();
}

CKXEvent* CEventList::HitInView(List& list, int min, int max, int t) {
    for (auto it = FirstInView(list, min); it != list.end() && it->GetStart() < max; ++it)
        if (it->GetStart() < t && t < it->GetEnd())
            return &*it;
    return nullptr;
}

CKXEvent* CEventList::EdgeInView(List& list, int min, int max, int x, const std::function<int(int)>& columnOf,
                                 int& edge) {
    edge = 0;
    for (auto it = FirstInView(list, min); it != list.end() && it->GetStart() < max; ++it) {
        // The end is tested before the start. If one pixel is one time unit and [100,200) meets
        // [200,250), x = 201 is near both edges; the second event is shorter, so its start is
        // returned with edge 1.
        if (std::abs(columnOf(it->GetEnd()) - x) <= 3) {
            auto next = std::next(it);
            if (next != list.end() && std::abs(columnOf(next->GetStart()) - x) <= 3 &&
                (next->IsSelected() || next->GetSpan() < it->GetSpan())) {
                edge = 1;
                return &*next;
            }
            edge = 2;
            return &*it;
        }
        if (std::abs(columnOf(it->GetStart()) - x) <= 3) {
            edge = 1;
            return &*it;
        }
    }
    return nullptr;
}

} // namespace QEL::VY7::Curve
