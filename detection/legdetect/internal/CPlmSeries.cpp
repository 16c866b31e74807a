/*
 * Merges the movements of both legs into one list sorted by onset, bundles close ones on opposite
 * legs into groups, and searches the groups for runs at regular intervals. A group is an index
 * range into the sorted list, so the sort must come first and the order must not change
 * afterwards. Movements that are too long stay in the list because they break a run; they are left
 * out only when the records are written.
 */
#include "detection/legdetect/internal/CPlmSeries.h"

#include <algorithm>
#include <cmath>

namespace QEL::LegDetect {

namespace {

constexpr double kBilateralGapS = 0.5;
constexpr double kBilateralMaxS = 15.0;

struct Item {
    std::int32_t startMs;
    std::int32_t durationMs;
    std::int16_t side;
    bool tooLong;
    bool inSeries = false;
};

std::int32_t Ms(double seconds) {
    return static_cast<std::int32_t>(std::lround(seconds * 1000.0));
}

} // namespace

std::vector<LegMovement> CPlmSeries::Build(const std::vector<Movement>& first,
                                           const std::vector<Movement>& second, const LegSettings& settings) {
    std::vector<Item> items;
    items.reserve(first.size() + second.size());
    const double sampleMs = 1000.0 / settings.rate;
    auto take = [&](const std::vector<Movement>& leg, std::int16_t side) {
        for (const Movement& m : leg) {
            // Edges lie on samples and are known to one sample: a duration
            // within one sample of a limit is taken as on it, so a movement
            // of exactly the longest (or shortest) duration counts.
            const double ms = (m.endS - m.startS) * 1000.0;
            // At 250 Hz a sample is 4 ms, so 496 ms still passes a minimum of 500, and 10004 ms a
            // maximum of 10000, while 10008 ms is too long.
            if (ms + sampleMs < settings.singleMinMs - 1e-6) {
                continue;
            }
            items.push_back(
                {Ms(m.startS), Ms(m.endS - m.startS), side, ms - sampleMs > settings.singleMaxMs + 1e-6});
        }
    };
    take(first, 1);
    take(second, 2);
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return a.startMs != b.startMs ? a.startMs < b.startMs : a.side < b.side;
    });

    // Groups of movements that count as one for the series.
    struct Group {
        std::size_t from;
        std::size_t to; // past the last member
        std::int32_t onset;
        std::int32_t end;
        bool breaks;
    };
    std::vector<Group> groups;
    const std::int32_t gap = Ms(kBilateralGapS);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item& m = items[i];
        const std::int32_t end = m.startMs + m.durationMs;
        // After an end at 31000 ms, an onset at 31499 joins and one at 31500 opens a new group.
        // The side is compared with that of the group's first member.
        if (!groups.empty() && m.startMs < groups.back().end + gap &&
            items[groups.back().from].side != m.side) {
            Group& g = groups.back();
            g.to = i + 1;
            g.end = std::max(g.end, end);
            g.breaks = g.breaks || m.tooLong || g.end - g.onset > Ms(kBilateralMaxS);
        } else {
            groups.push_back({i, i + 1, m.startMs, end, m.tooLong});
        }
    }

    std::size_t runFrom = 0;
    std::size_t runSize = 0;
    // Marks the members of the groups from runFrom up to, but not including, runEnd. A run that is
    // too small leaves them unmarked, which gives kind 1.
    auto closeRun = [&](std::size_t runEnd) {
        if (runSize >= static_cast<std::size_t>(settings.plmsMinNumber)) {
            for (std::size_t g = runFrom; g < runEnd; ++g) {
                for (std::size_t i = groups[g].from; i < groups[g].to; ++i) {
                    items[i].inSeries = true;
                }
            }
        }
        runSize = 0;
    };
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (groups[g].breaks) {
            closeRun(g);
            continue;
        }
        if (runSize > 0) {
            // Measured from onset to onset. A runSize above 0 means that group g - 1 belongs to
            // the run.
            const std::int32_t interval = groups[g].onset - groups[g - 1].onset;
            if (interval >= settings.plmsMinMs && interval <= settings.plmsMaxMs) {
                ++runSize;
                continue;
            }
            closeRun(g);
        }
        // A group that did not fit the last run can still be the first of the next.
        runFrom = g;
        runSize = 1;
    }
    // The last run has no later group to close it.
    closeRun(groups.size());

    std::vector<LegMovement> out;
    for (const Item& m : items) {
        if (m.tooLong) {
            continue;
        }
        LegMovement r{};
        // The number is 16 bits wide, so it stops at 32767 instead of wrapping.
        r.number = static_cast<std::int16_t>(std::min<std::size_t>(out.size() + 1, 32767));
        r.side = m.side;
        r.kind = m.inSeries ? 2 : 1;
        r.valid = 1;
        r.start = m.startMs;
        r.duration = m.durationMs;
        out.push_back(r);
    }
    return out;
}

} // namespace QEL::LegDetect
