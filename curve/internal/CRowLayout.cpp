/*
 * Divides a pixel height among curve rows and turns the result into stacked title rectangles.
 * Share computes fresh even heights, Fit adapts existing ones to a new space, and Stack applies a
 * list of heights to the rows that VisibleRows picked. The minimum row height wins over the
 * requested total, so the sum can exceed the space.
 */
#include "curve/internal/CRowLayout.h"

#include "curve/CKXCurve.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <numeric>

namespace QEL::VY7::Curve {

std::vector<int> CRowLayout::Share(int count, int height) {
    std::vector<int> shares;
    shares.reserve(static_cast<std::size_t>(std::max(count, 0)));
    int remaining = height;
    for (int n = count; n > 0; --n) {
        // Dividing what remains spreads the rounding: 100 px for three rows gives 33, 34 and 33.
        const int f = std::max(static_cast<int>(static_cast<double>(remaining) / n + 0.5), kMinRowHeight);
        shares.push_back(f);
        remaining -= f;
    }
    return shares;
}

void CRowLayout::Fit(std::vector<int>& heights, int space, int& counter) {
    const int n = static_cast<int>(heights.size());
    if (n == 0)
        return;
    const int sum = std::accumulate(heights.begin(), heights.end(), 0);
    int diff = space - sum;
    const int average = sum / n;
    const int direction = diff > 0 ? 1 : -1;
    int skipped = 0;
    // The loop ends when the difference is used up or when a full round of rows refuses the
    // change. Heights 10 and 20 for a space of 27 with the counter at 0 have an average of 15: the
    // first loses 1, the second 2, leaving 9 and 18.
    while (diff != 0 && skipped < n) {
        const int t = std::abs(counter % n);
        counter = counter == INT_MAX ? 0 : counter + 1;
        int& h = heights[static_cast<std::size_t>(t)];
        const bool wide = (direction < 0 && h > average) || (direction > 0 && h <= average);
        const int step = wide ? 2 : 1;
        const int w = direction * std::min(std::abs(diff), step);
        if (h + w < kMinRowHeight) {
            ++skipped;
            continue;
        }
        h += w;
        diff -= w;
        skipped = 0;
    }
}

std::vector<CKXCurve*> CRowLayout::VisibleRows(const std::vector<CKXCurve*>& order, int first, int last) {
    std::vector<CKXCurve*> rows;
    // Clamping lets callers pass indexes beyond the order; an empty order yields no rows.
    first = std::max(first, 0);
    last = std::min(last, static_cast<int>(order.size()) - 1);
    for (int i = first; i <= last; ++i)
        if (order[static_cast<std::size_t>(i)]->IsVisible())
            rows.push_back(order[static_cast<std::size_t>(i)]);
    return rows;
}

void CRowLayout::Stack(const std::vector<CKXCurve*>& rows, const std::vector<int>& heights, int left, int top,
                       int titleWidth) {
    int y = top;
    for (std::size_t i = 0; i < rows.size() && i < heights.size(); ++i) {
        const CKXRect rect(left, y, left + titleWidth, y + heights[i]);
        rows[i]->SetTitleRect(&rect);
        y += heights[i];
    }
}

} // namespace QEL::VY7::Curve
