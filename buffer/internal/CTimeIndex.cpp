#include "buffer/internal/CTimeIndex.h"

#include <algorithm>

namespace QEL::VY7::Buffer::internal {

void CTimeIndex::Clear() {
    mDevice.clear();
    mLocal.clear();
    mContinuums.clear();
}

void CTimeIndex::AdjustTime() {
    auto& v = mDevice;
    if (v.size() < 2)
        return;
    // 64-bit arithmetic: stored values come from files and may be anything.
    std::int64_t start = v[0];
    std::int64_t previous = v[0];
    std::int64_t previousStored = v[0];
    for (std::size_t i = 1; i < v.size(); ++i) {
        const std::int64_t stored = v[i];
        if (stored - previousStored > kGapMs) {
            if (start < previous)
                mContinuums.push_back(
                    {static_cast<std::int32_t>(start), static_cast<std::int32_t>(previous)});
            if (stored <= previous)
                v[i] = static_cast<std::int32_t>(previous + 1000);
            start = v[i];
        } else {
            v[i] = static_cast<std::int32_t>(previous + 1000);
        }
        previousStored = stored;
        previous = v[i];
    }
    if (start < previous)
        mContinuums.push_back({static_cast<std::int32_t>(start), static_cast<std::int32_t>(previous)});
}

void CTimeIndex::UpdateTimeContinuum() {
    if (mContinuums.empty()) {
        AdjustTime();
        return;
    }
    auto& v = mDevice;
    std::int64_t previous = mContinuums.back().end;
    std::int64_t start = mContinuums.back().start;
    bool lastExtendable = true;
    auto it = std::upper_bound(v.begin(), v.end(), static_cast<std::int32_t>(previous));
    if (it == v.end())
        return;
    std::int64_t previousStored = previous;
    for (auto i = static_cast<std::size_t>(it - v.begin()); i < v.size(); ++i) {
        const std::int64_t stored = v[i];
        if (stored - previousStored > kGapMs) {
            if (start < previous) {
                if (lastExtendable)
                    mContinuums.back().end = static_cast<std::int32_t>(previous);
                else
                    mContinuums.push_back(
                        {static_cast<std::int32_t>(start), static_cast<std::int32_t>(previous)});
            }
            lastExtendable = false;
            if (stored <= previous)
                v[i] = static_cast<std::int32_t>(previous + 1000);
            start = v[i];
        } else {
            v[i] = static_cast<std::int32_t>(previous + 1000);
        }
        previousStored = stored;
        previous = v[i];
    }
    if (start < previous) {
        if (lastExtendable)
            mContinuums.back().end = static_cast<std::int32_t>(previous);
        else
            mContinuums.push_back({static_cast<std::int32_t>(start), static_cast<std::int32_t>(previous)});
    }
}

int CTimeIndex::FirstAtOrAfter(const std::vector<std::int32_t>& index, std::int32_t ms) {
    auto it = std::lower_bound(index.begin(), index.end(), ms);
    return it == index.end() ? -1 : static_cast<int>(it - index.begin());
}

int CTimeIndex::LastAtOrBefore(const std::vector<std::int32_t>& index, std::int32_t ms) {
    auto it = std::upper_bound(index.begin(), index.end(), ms);
    return static_cast<int>(it - index.begin()) - 1;
}

} // namespace QEL::VY7::Buffer::internal
