#include "buffer/internal/CTimeIndex.h"

#include <algorithm>

namespace QEL::VY7::Buffer::internal {

void CTimeIndex::Clear() {
    m_device.clear();
    m_local.clear();
    m_continuums.clear();
}

void CTimeIndex::AdjustTime() {
    auto& v = m_device;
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
                m_continuums.push_back(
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
        m_continuums.push_back({static_cast<std::int32_t>(start), static_cast<std::int32_t>(previous)});
}

void CTimeIndex::UpdateTimeContinuum() {
    if (m_continuums.empty()) {
        AdjustTime();
        return;
    }
    auto& v = m_device;
    std::int64_t previous = m_continuums.back().end;
    std::int64_t start = m_continuums.back().start;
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
                    m_continuums.back().end = static_cast<std::int32_t>(previous);
                else
                    m_continuums.push_back(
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
            m_continuums.back().end = static_cast<std::int32_t>(previous);
        else
            m_continuums.push_back({static_cast<std::int32_t>(start), static_cast<std::int32_t>(previous)});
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
