/*
 * Decides from effort envelopes whether an apnea is obstructive, central or mixed. Classify trims
 * both ends of the apnea, keeps the trackers that can speak for the rest, and marks each instant
 * as with or without effort. The shares of those marks, and their order in time, then give the
 * kind. The trackers are only read, and their envelopes must be sorted by time.
 */
#include "detection/respdetect/internal/CEffortClassifier.h"

#include "detection/respdetect/RespDetect.h"

#include <algorithm>

namespace QEL::RespDetect {

namespace {

// In seconds: the largest hole between envelope points, and the largest shortfall at either end,
// that still counts as covered.
constexpr double kLargestStep = 1.0;

struct Usable {
    const std::deque<EnvelopePoint>* envelope;
    double threshold;
    std::size_t cursor;
};

// True when the envelope has points all over [from, to] without a hole.
bool Covers(const std::deque<EnvelopePoint>& envelope, double from, double to) {
    auto it = std::lower_bound(envelope.begin(), envelope.end(), from - kLargestStep,
                               [](const EnvelopePoint& p, double t) { return p.time < t; });
    if (it == envelope.end() || it->time > from + kLargestStep) {
        return false;
    }
    double last = it->time;
    for (; it != envelope.end() && it->time <= to; ++it) {
        if (it->time - last > kLargestStep) {
            return false;
        }
        last = it->time;
    }
    return last >= to - kLargestStep;
}

} // namespace

int CEffortClassifier::Classify(double start, double end, const std::vector<const CBreathTracker*>& effort) {
    const double edge = std::min(kEdgeSeconds, kEdgeShare * (end - start));
    const double from = start + edge;
    const double to = end - edge;
    std::vector<Usable> usable;
    for (const CBreathTracker* tracker : effort) {
        const double baseline = tracker->BaselineAt(start);
        if (baseline > 0.0 && Covers(tracker->Envelope(), from, to)) {
            // The envelope is half the excursion, so the threshold is halved too: a baseline of 80
            // gives 0.25 * 80 / 2 = 10.
            usable.push_back({&tracker->Envelope(), kPresentFraction * baseline / 2.0, 0});
        }
    }
    if (usable.empty() || to <= from) {
        return RespApnea;
    }
    // Presence on the time grid of the first usable channel.
    std::vector<bool> present;
    for (const EnvelopePoint& p : *usable.front().envelope) {
        if (p.time < from) {
            continue;
        }
        if (p.time > to) {
            break;
        }
        bool any = false;
        for (Usable& u : usable) {
            const std::deque<EnvelopePoint>& env = *u.envelope;
            // Each channel contributes its latest point at or before p.time. Grid times only rise,
            // so the cursor never has to go back.
            while (u.cursor + 1 < env.size() && env[u.cursor + 1].time <= p.time) {
                ++u.cursor;
            }
            any = any || env[u.cursor].value >= u.threshold;
        }
        present.push_back(any);
    }
    const int n = static_cast<int>(present.size());
    if (n == 0) {
        return RespApnea;
    }
    const int presentCount = static_cast<int>(std::count(present.begin(), present.end(), true));
    if (presentCount >= kThroughout * n) {
        return RespObstructive;
    }
    if (n - presentCount >= kThroughout * n) {
        return RespCentral;
    }
    // Mixed: a split with effort absent before it and present after it, each throughout.
    int presentAfter = presentCount;
    int absentBefore = 0;
    // Ten points with the first five absent: at k = 4, 4 of 4 are absent before and 5 of 6 present
    // after, against limits of 3.2 and 4.8, so this is mixed. The reverse order finds no split.
    for (int k = 1; k < n; ++k) {
        absentBefore += present[static_cast<std::size_t>(k - 1)] ? 0 : 1;
        presentAfter -= present[static_cast<std::size_t>(k - 1)] ? 1 : 0;
        if (absentBefore >= kThroughout * k && presentAfter >= kThroughout * (n - k) && absentBefore > 0 &&
            presentAfter > 0) {
            return RespMixed;
        }
    }
    // Neither rule fits, so the majority decides and a tie counts as obstructive.
    return presentCount * 2 >= n ? RespObstructive : RespCentral;
}

} // namespace QEL::RespDetect
