/*
 * Groups curves so that they share events, separately for each event group. The lists here own the
 * bindings, while each member curve holds a plain pointer to its binding; a binding must therefore
 * outlive those pointers, and every change sets the members' pointers before the old binding is
 * destroyed.
 */
#include "curve/internal/CEventBindings.h"

#include "curve/internal/CCurveTable.h"

#include <algorithm>

namespace QEL::VY7::Curve {

CEventBindings::CEventBindings(const CCurveTable& curves) : m_curves(curves) {}

int CEventBindings::Bind(EventGroups group, const unsigned* ids, int count) {
    if (!ids || count < 2)
        return 0;
    // All ids are checked before anything is changed, so a refusal leaves no curve half bound.
    for (int i = 0; i < count; ++i) {
        CKXCurve* curve = m_curves.Get(ids[i]);
        if (!curve || curve->GetBindCurves(group))
            return 0;
        // One curve twice in a binding would show its events twice.
        if (std::find(ids, ids + i, ids[i]) != ids + i)
            return 0;
    }
    auto binding = std::make_unique<CKXCurve::Binding>();
    // The first element is the member count and the ids follow it: binding 4, 8 and 5 stores 3, 4,
    // 8, 5.
    binding->push_back(static_cast<unsigned>(count));
    binding->insert(binding->end(), ids, ids + count);
    for (int i = 0; i < count; ++i)
        m_curves.Get(ids[i])->BindCurves(group, binding.get());
    m_bindings[group].push_back(std::move(binding));
    return 1;
}

int CEventBindings::Unbind(EventGroups group, unsigned id, int all) {
    CKXCurve* curve = m_curves.Get(id);
    if (!curve)
        return 0;
    const CKXCurve::Binding* old = curve->GetBindCurves(group);
    if (!old)
        return 1;
    auto& list = m_bindings[group];
    auto it = std::find_if(list.begin(), list.end(), [old](const auto& b) { return b.get() == old; });
    if (it == list.end())
        return 0;
    if (all) {
        for (std::size_t k = 1; k < old->size(); ++k)
            if (CKXCurve* member = m_curves.Get((*old)[k]))
                member->BindCurves(group, nullptr);
        list.erase(it);
        return 1;
    }
    // The others stay bound, in their order, without members that are gone.
    curve->BindCurves(group, nullptr);
    // The remaining members go into a new binding while the old one is still being read. It
    // replaces the old one last, after the members have been pointed to it.
    auto rest = std::make_unique<CKXCurve::Binding>();
    rest->push_back(0);
    for (std::size_t k = 1; k < old->size(); ++k)
        if ((*old)[k] != id && m_curves.Get((*old)[k]))
            rest->push_back((*old)[k]);
    (*rest)[0] = static_cast<unsigned>(rest->size() - 1);
    for (std::size_t k = 1; k < rest->size(); ++k)
        m_curves.Get((*rest)[k])->BindCurves(group, rest.get());
    *it = std::move(rest);
    return 1;
}

// The visitor gets a pointer past the count element, straight into the stored binding. It must not
// bind or unbind, as that would change the lists being walked.
void CEventBindings::ForEach(
    const std::function<void(EventGroups group, const unsigned* ids, int count)>& visit) const {
    for (int g = 0; g < CKXCurve::kEventGroupCount; ++g)
        for (const auto& binding : m_bindings[static_cast<std::size_t>(g)])
            visit(static_cast<EventGroups>(g), binding->data() + 1, static_cast<int>(binding->size()) - 1);
}

} // namespace QEL::VY7::Curve
