/*
 * Makes a curve and its sub-curves act as one. Sub-curves are created on demand by GetCurve, which
 * copies the group's current geometry, axes and windows into the new one. After that the
 * overridden setters keep them in step: each applies the change to the group's own base first and
 * then passes it on through ForEachSub, which skips empty slots. Drawing follows the same order,
 * and Clone copies the sub-curves slot by slot.
 */
#include "curve/CKXCurveGroup.h"

#include "curve/internal/CCurveFactory.h"

namespace QEL::VY7::Curve {

// Slot 0 exists from the start, so an index given to GetCurve is also the position in the vector.
CKXCurveGroup::CKXCurveGroup(unsigned id, CKXContainer* window) : CKXCurve(id, window) {
    m_subCurves.resize(1);
}

CKXCurveGroup::~CKXCurveGroup() = default;

void CKXCurveGroup::SetContainer(CKXContainer* window) {
    CKXCurve::SetContainer(window);
    ForEachSub([window](CKXCurve* c) { c->SetContainer(window); });
}

CKXCurve::CurveTypes CKXCurveGroup::GetType() const {
    return TypeGroup;
}

// The type and visible arguments matter only when the slot is empty; an existing sub-curve is
// returned unchanged, even if its type differs.
CKXCurve* CKXCurveGroup::GetCurve(int index, CurveTypes type, int visible) {
    if (index < 0)
        return nullptr;
    if (index == 0)
        return this;
    // Asking a new group for index 3 grows the vector from 1 to 4 slots, leaving 1 and 2 empty.
    // The growth stays even if the creation below fails.
    if (m_subCurves.size() <= static_cast<std::size_t>(index))
        m_subCurves.resize(static_cast<std::size_t>(index) + 1);
    std::unique_ptr<CKXCurve>& slot = m_subCurves[static_cast<std::size_t>(index)];
    if (slot)
        return slot.get();
    std::unique_ptr<CKXCurve> curve = CCurveFactory::Create(m_id, type, m_window);
    if (!curve)
        return nullptr;
    // The class-qualified calls bypass virtual dispatch, so overrides in the concrete curve type
    // do not run while the state is still being filled in.
    curve->CBaseCurve::SetDrawRect(&m_drawRect);
    curve->CKXCurve::SetTitleRect(&m_titleRect);
    curve->SetDrawWnd(GetDrawWnd());
    curve->SetListenerWnd(GetListenerWnd());
    curve->SetHandler(m_handler);
    curve->CBaseCurve::SetDrawMode(m_drawMode);
    curve->CKXCurve::SetTitleWidth(m_titleWidth);
    curve->SetTitleColor(m_titleColor);
    curve->CBaseCurve::SetHAxisBase(m_hAxisBase);
    curve->CBaseCurve::SetHAxisRange(m_hAxisMin, m_hAxisMax);
    curve->CKXCurve::SetVAxisTitleRange(m_vAxisMin, m_vAxisMax);
    curve->SetRefreshLine(m_refreshLine);
    curve->Visible(visible);
    // Must follow the setters above, because sizes depend on them: CKXCurveHeart::AdjustSize, for
    // one, derives its font from the height of the draw rectangle.
    curve->AdjustSize();
    // Stored only once it is fully set up. The move leaves curve empty, so the code below must use
    // slot.
    slot = std::move(curve);
    Touch();
    if (visible)
        InvalRect();
    return slot.get();
}

// The group's own line goes first, so the sub-curves paint over it, lower indexes beneath higher
// ones.
void CKXCurveGroup::DrawCurve(QPainter* dc) {
    CKXCurve::DrawCurve(dc);
    ForEachSub([dc](CKXCurve* c) { c->DrawCurve(dc); });
}

void CKXCurveGroup::DrawCurve(QPainter* dc, int from, int to) {
    CKXCurve::DrawCurve(dc, from, to);
    ForEachSub([dc, from, to](CKXCurve* c) { c->DrawCurve(dc, from, to); });
}

// The forwarded call is virtual, unlike the qualified ones in GetCurve, so each sub-curve's own
// override runs. The forwarders below work the same way.
void CKXCurveGroup::SetDrawRect(const CKXRect* rect) {
    CKXCurve::SetDrawRect(rect);
    ForEachSub([rect](CKXCurve* c) { c->SetDrawRect(rect); });
}
void CKXCurveGroup::SetDrawMode(Modes mode) {
    CKXCurve::SetDrawMode(mode);
    ForEachSub([mode](CKXCurve* c) { c->SetDrawMode(mode); });
}
void CKXCurveGroup::SetTitleRect(const CKXRect* rect) {
    CKXCurve::SetTitleRect(rect);
    ForEachSub([rect](CKXCurve* c) { c->SetTitleRect(rect); });
}
void CKXCurveGroup::SetTitleWidth(int width) {
    CKXCurve::SetTitleWidth(width);
    ForEachSub([width](CKXCurve* c) { c->SetTitleWidth(width); });
}
void CKXCurveGroup::SetHAxisBase(double oleDate) {
    CKXCurve::SetHAxisBase(oleDate);
    ForEachSub([oleDate](CKXCurve* c) { c->SetHAxisBase(oleDate); });
}
void CKXCurveGroup::SetHAxisRange(int min, int max) {
    CKXCurve::SetHAxisRange(min, max);
    ForEachSub([min, max](CKXCurve* c) { c->SetHAxisRange(min, max); });
}
void CKXCurveGroup::SetHAxisMin(int min) {
    CKXCurve::SetHAxisMin(min);
    ForEachSub([min](CKXCurve* c) { c->SetHAxisMin(min); });
}
void CKXCurveGroup::SetHAxisMax(int max) {
    CKXCurve::SetHAxisMax(max);
    ForEachSub([max](CKXCurve* c) { c->SetHAxisMax(max); });
}
void CKXCurveGroup::SetVAxisTitleRange(int min, int max) {
    CKXCurve::SetVAxisTitleRange(min, max);
    ForEachSub([min, max](CKXCurve* c) { c->SetVAxisTitleRange(min, max); });
}
void CKXCurveGroup::SetVAxisTitleMin(int min) {
    CKXCurve::SetVAxisTitleMin(min);
    ForEachSub([min](CKXCurve* c) { c->SetVAxisTitleMin(min); });
}
void CKXCurveGroup::SetVAxisTitleMax(int max) {
    CKXCurve::SetVAxisTitleMax(max);
    ForEachSub([max](CKXCurve* c) { c->SetVAxisTitleMax(max); });
}
void CKXCurveGroup::VAxisReverse(int reverse) {
    CKXCurve::VAxisReverse(reverse);
    ForEachSub([reverse](CKXCurve* c) { c->VAxisReverse(reverse); });
}
void CKXCurveGroup::AdjustSize() {
    CKXCurve::AdjustSize();
    ForEachSub([](CKXCurve* c) { c->AdjustSize(); });
}
// The count is not divided: with 500, the group and each sub-curve are asked to reserve 500.
void CKXCurveGroup::ReservePoints(int count) {
    CKXCurve::ReservePoints(count);
    ForEachSub([count](CKXCurve* c) { c->ReservePoints(count); });
}
// The limit goes whole to each curve and is not a total for the group.
void CKXCurveGroup::SetMaxPoints(int max, int removal) {
    CKXCurve::SetMaxPoints(max, removal);
    ForEachSub([max, removal](CKXCurve* c) { c->SetMaxPoints(max, removal); });
}
void CKXCurveGroup::RemoveAllPoints() {
    CKXCurve::RemoveAllPoints();
    ForEachSub([](CKXCurve* c) { c->RemoveAllPoints(); });
}
void CKXCurveGroup::ShrinkPoints(int h, int capacity) {
    CKXCurve::ShrinkPoints(h, capacity);
    ForEachSub([h, capacity](CKXCurve* c) { c->ShrinkPoints(h, capacity); });
}
void CKXCurveGroup::ReleaseExcessMemory() {
    CKXCurve::ReleaseExcessMemory();
    ForEachSub([](CKXCurve* c) { c->ReleaseExcessMemory(); });
}

// With no target a new group is made and released to the caller, who then owns it. A target that
// is not a group receives just the base part.
CKXCurve* CKXCurveGroup::Clone(unsigned flags, CKXCurve* target) {
    if (!target)
        target = std::make_unique<CKXCurveGroup>(m_id, m_window).release();
    CKXCurve::Clone(flags, target);
    auto* group = dynamic_cast<CKXCurveGroup*>(target);
    if (!group)
        return target;
    // Grows but never shrinks: with 3 slots here and 5 in the target, slots 1 and 2 are replaced
    // while 3 and 4 keep what they had.
    if (group->m_subCurves.size() < m_subCurves.size())
        group->m_subCurves.resize(m_subCurves.size());
    // Cloning with a null target lets each sub-curve create its own concrete type. The reset
    // destroys what the target's slot held, and an empty slot here empties the one there.
    for (std::size_t i = 1; i < m_subCurves.size(); ++i)
        group->m_subCurves[i].reset(m_subCurves[i] ? m_subCurves[i]->Clone(flags, nullptr) : nullptr);
    return target;
}

} // namespace QEL::VY7::Curve
