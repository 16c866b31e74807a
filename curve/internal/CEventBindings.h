#pragma once
// Internal: the event bindings of a curve window. For each event group a
// list of bindings; a binding names its member curves (the first is the main
// curve, which holds the events), and every member points to it.

#include "curve/CKXCurve.h"
#include "curve/curve_export.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace QEL::VY7::Curve {

class CCurveTable;

class CURVE_EXPORT CEventBindings {
public:
    using EventGroups = CKXCurve::EventGroups;

    explicit CEventBindings(const CCurveTable& curves);

    // 0, with nothing changed, for fewer than 2 ids, an id without a curve, a
    // curve already bound in the group or an id given twice.
    int Bind(EventGroups group, const unsigned* ids, int count);
    // 0 for an id without a curve or a binding the window does not hold; 1
    // otherwise. `all` dissolves the whole binding; else the curve leaves it.
    int Unbind(EventGroups group, unsigned id, int all);
    void ForEach(const std::function<void(EventGroups group, const unsigned* ids, int count)>& visit) const;

private:
    const CCurveTable& m_curves;
    std::array<std::vector<std::unique_ptr<CKXCurve::Binding>>, CKXCurve::kEventGroupCount> m_bindings;
};

} // namespace QEL::VY7::Curve
