#pragma once
// One row that draws several sub-curves of any type over its own line.
// Element 0 is the group itself; sub-curves (1 and up) carry the group's id
// so the window knows only the group. The group owns its sub-curves.

#include "curve/CKXCurve.h"
#include "curve/curve_export.h"

#include <memory>
#include <vector>

namespace QEL::VY7::Curve {

class CURVE_EXPORT CKXCurveGroup : public CKXCurve {
public:
    CKXCurveGroup(unsigned id, CKXContainer* window);
    ~CKXCurveGroup() override;

    using CKXCurve::DrawCurve;
    using CKXCurve::ShrinkPoints;

    CurveTypes GetType() const override;
    // The sub-curve at index, created with the type when missing (null for
    // an unknown type); index 0 is the group itself.
    CKXCurve* GetCurve(int index, CurveTypes type, int visible);
    int GetCurveSlots() const { return static_cast<int>(m_subCurves.size()); }

    void DrawCurve(QPainter* dc) override;
    void DrawCurve(QPainter* dc, int from, int to) override;

    void SetDrawRect(const CKXRect* rect) override;
    void SetDrawMode(Modes mode) override;
    void SetTitleRect(const CKXRect* rect) override;
    void SetTitleWidth(int width) override;
    void SetHAxisBase(double oleDate) override;
    void SetHAxisRange(int min, int max) override;
    void SetHAxisMin(int min) override;
    void SetHAxisMax(int max) override;
    void SetVAxisTitleRange(int min, int max) override;
    void SetVAxisTitleMin(int min) override;
    void SetVAxisTitleMax(int max) override;
    void VAxisReverse(int reverse) override;
    void AdjustSize() override;
    void ReservePoints(int count) override;
    void SetMaxPoints(int max, int removal) override;
    void RemoveAllPoints() override;
    void ShrinkPoints(int h, int capacity) override;
    void ReleaseExcessMemory() override;
    CKXCurve* Clone(unsigned flags, CKXCurve* target) override;

protected:
    void SetContainer(CKXContainer* window) override;

private:
    template <class F>
    void ForEachSub(F f) {
        for (auto& sub : m_subCurves)
            if (sub)
                f(sub.get());
    }

    // Slot 0 stands for the group itself and stays empty.
    std::vector<std::unique_ptr<CKXCurve>> m_subCurves;
};

} // namespace QEL::VY7::Curve
