#pragma once
// Internal: the two ways a curve window shares its height among the rows of
// its visible curves.

#include "curve/curve_export.h"

#include <vector>

namespace QEL::VY7::Curve {

class CKXCurve;

class CURVE_EXPORT CRowLayout {
public:
    static constexpr int kMinRowHeight = 5;

    // Even shares of `height` for `count` rows, each rounded and at least 5.
    static std::vector<int> Share(int count, int height);

    // Grows or shrinks `heights` step by step until they sum to `space`,
    // keeping their proportions roughly; no row drops below 5 px. `counter`
    // rotates over the rows and persists between calls.
    static void Fit(std::vector<int>& heights, int space, int& counter);

    // The visible curves among display indexes first to last.
    static std::vector<CKXCurve*> VisibleRows(const std::vector<CKXCurve*>& order, int first, int last);
    // Gives the rows title rectangles stacked from `top`, `left` to `left + titleWidth`.
    static void Stack(const std::vector<CKXCurve*>& rows, const std::vector<int>& heights, int left, int top,
                      int titleWidth);
};

} // namespace QEL::VY7::Curve
