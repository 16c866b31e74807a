#include "curve/internal/CRowLayout.h"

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

} // namespace QEL::VY7::Curve
