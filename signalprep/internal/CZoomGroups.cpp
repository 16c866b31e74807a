/*
 * Sorts channel codes into groups by a search through a fixed table and keeps one divisor per
 * group, so that channels of a group share their zoom.
 */
#include "signalprep/internal/CZoomGroups.h"

#include <atomic>

namespace QEL::SignalPrep {

namespace {

struct CodeGroup {
    int code;
    ZoomGroup group;
};

constexpr CodeGroup kCodeGroups[] = {
    {770, ZoomGroup::Eeg},     {1025, ZoomGroup::Eeg}, {1282, ZoomGroup::Eeg}, {1537, ZoomGroup::Eeg},
    {1794, ZoomGroup::Eeg},    {2049, ZoomGroup::Eeg}, {6402, ZoomGroup::Eeg}, {6913, ZoomGroup::Eeg},
    {4370, ZoomGroup::Ecg},    {4882, ZoomGroup::Ecg}, {5650, ZoomGroup::Ecg}, {2306, ZoomGroup::Eog},
    {2562, ZoomGroup::Eog},    {3083, ZoomGroup::Emg}, {5912, ZoomGroup::Emg}, {3342, ZoomGroup::LegEmg},
    {3856, ZoomGroup::LegEmg},
};

// Relaxed atomics: plain process-wide values that a rare setter may change
// while another thread converts, without a data race.
std::atomic<int> g_zoom[6] = {1, 1, 8, 1, 1, 1};

} // namespace

ZoomGroup CZoomGroups::GroupOf(int channelCode) {
    for (const CodeGroup& entry : kCodeGroups) {
        if (entry.code == channelCode) {
            return entry.group;
        }
    }
    // Unlisted codes, negative ones included, are valid input and share the divisor of Other.
    return ZoomGroup::Other;
}

int CZoomGroups::Zoom(ZoomGroup group) {
    // The enum value is the index into g_zoom, so the order of both must agree: Ecg is 2 and
    // starts at 8.
    return g_zoom[static_cast<int>(group)].load(std::memory_order_relaxed);
}

void CZoomGroups::SetZoom(ZoomGroup group, int zoom) {
    // The floor of 1 keeps a zero or negative divisor out of the table.
    g_zoom[static_cast<int>(group)].store(zoom < 1 ? 1 : zoom, std::memory_order_relaxed);
}

} // namespace QEL::SignalPrep
