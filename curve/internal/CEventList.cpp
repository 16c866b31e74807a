#include "curve/internal/CEventList.h"

#include <algorithm>
#include <climits>

namespace QEL::VY7::Curve {

using Element::CKXEvent;

CKXEvent* CEventList::Insert(List& list, const CKXEvent& event) {
    if (list.empty() || list.back().GetEnd() <= event.GetStart()) {
        list.push_back(event);
        return &list.back();
    }
    auto it = std::upper_bound(list.begin(), list.end(), event, CKXEvent::CompareByStart);
    return &*list.insert(it, event);
}

bool CEventList::Conflicts(const List& list, int start, int end) {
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

} // namespace QEL::VY7::Curve
