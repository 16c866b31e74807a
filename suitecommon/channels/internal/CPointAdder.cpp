/*
 * Turns one run of raw samples into curve points, either sample by sample or thinned to the
 * extremes of equal groups. Add first settles how the run meets the curve's last point, by
 * clearing, joining or leaving the caller's choice, and then picks one of the two ways by mode.
 * Both take their times from CSampleClock, so a given sample lands at the same place either way.
 */
#include "suitecommon/channels/internal/CPointAdder.h"

#include "curve/CKXCurve.h"
#include "suitecommon/channels/internal/CSampleClock.h"

#include <algorithm>

namespace QEL::VY7::Common::internal {

namespace {

// Start values of the min/max scan: the ends of the points' 24-bit range.
constexpr int kScanLargestStart = -8388608;
constexpr int kScanSmallestStart = 8388607;

} // namespace

// A 600000 ms span at 250 Hz on 1920 pixels gives 300000 / 19200 = 15 samples a group. A 30000 ms
// span gives 0, which the clamp raises to 1, since a group of 0 would keep the loop in Add from
// advancing.
int CPointAdder::GroupSize(int spanMs, int rate, int screenWidthPx) {
    const std::int64_t samples = 2 * static_cast<std::int64_t>(spanMs) * rate / 1000;
    const std::int64_t columns = 10 * static_cast<std::int64_t>(std::max(screenWidthPx, 1));
    return static_cast<int>(std::clamp<std::int64_t>(samples / columns, 1, 1 << 30));
}

int CPointAdder::Add(QEL::VY7::Curve::CKXCurve* curve, int startMs, std::int64_t firstIndex,
                     const unsigned short* values, int count, int rate, int join, unsigned int mode,
                     int screenWidthPx, int zero) {
    if (curve == nullptr || values == nullptr || count <= 0 || rate <= 0)
        return 0;
    const auto timeOf = [&](std::int64_t i) { return CSampleClock::TimeOf(startMs, firstIndex + i, rate); };
    const int first = timeOf(0);
    if (curve->HasPoints()) {
        const int last = curve->GetHAxisDataMax();
        // At 300 Hz neighbours lie 3 or 4 ms apart, hence the test against both steps.
        if (first < last)
            curve->RemoveAllPoints();
        else if (!join && (first == last + CSampleClock::ShortStep(rate) ||
                           first == last + CSampleClock::LongStep(rate)))
            join = 1;
    }
    if (mode & 1u) {
        curve->ReservePoints(curve->GetPointCount() + count);
        curve->AddPoint(first, values[0] - zero, join);
        for (int i = 1; i < count; ++i)
            curve->AddPoint(timeOf(i), values[i] - zero, 1);
        return count;
    }
    const int group = GroupSize(curve->GetHAxisSpan(), rate, screenWidthPx);
    int added = 0;
    for (int begin = 0; begin < count; begin += group) {
        const int end = std::min(begin + group, count);
        int smallest = kScanSmallestStart;
        int largest = kScanLargestStart;
        int smallestAt = begin;
        int largestAt = begin;
        for (int i = begin; i < end; ++i) {
            if (values[i] < smallest) {
                smallest = values[i];
                smallestAt = i;
            }
            // Ties go to the last sample here but to the first in the minimum test, so a flat
            // group still yields two points, at its first and last sample.
            if (values[i] >= largest) {
                largest = values[i];
                largestAt = i;
            }
        }
        const int earlier = std::min(smallestAt, largestAt);
        const int later = std::max(smallestAt, largestAt);
        curve->AddPoint(timeOf(earlier), values[earlier] - zero, added == 0 ? join : 1);
        ++added;
        if (later != earlier) {
            curve->AddPoint(timeOf(later), values[later] - zero, 1);
            ++added;
        }
    }
    return added;
}

} // namespace QEL::VY7::Common::internal
