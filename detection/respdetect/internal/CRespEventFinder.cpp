/*
 * Joins reduced breaths into stretches and decides which of them are apneas or hypopneas. Decide
 * takes the horizon up to which every sensor is final, has Stretches group the records of the flow
 * sensors, and tests the apnea sensor's stretches with ApneaSeconds. The resulting items are
 * walked in order of start. The first that must wait stops the walk and puts resume at its start,
 * so the caller has to pass the same resume back next time.
 */
#include "detection/respdetect/internal/CRespEventFinder.h"

#include "detection/respdetect/internal/CEffortClassifier.h"

#include <algorithm>

namespace QEL::RespDetect {

namespace {

constexpr double kTimeSlack = 1e-9;
// A blip of noise shorter than this above the apnea level does not end it.
constexpr double kBlipSeconds = 1.0;

// A candidate on the common time line of both flow sensors. An Open item has no length and only
// marks where the walk may have to stop.
struct Item {
    enum class What { Apnea, Hypopnea, Open } what;
    double start;
    double end;
    double dropPercent;
};

} // namespace

std::vector<CRespEventFinder::Stretch> CRespEventFinder::Stretches(const CBreathTracker& sensor, double from,
                                                                   double until) const {
    const std::deque<BreathRecord>& r = sensor.Records();
    const std::size_t n = r.size();
    const double hyp = m_rules.hypopneaFraction;
    // A record may be used only if it ends by `until`; k may run past the last record.
    const auto final = [&](std::size_t k) { return k < n && r[k].end <= until + kTimeSlack; };
    const auto Bridging = [&](const BreathRecord& b) {
        // With a hypopnea threshold of 0.7 the limit is 0.9: a breath at 0.85 of its baseline can
        // bridge, one at 0.95 cannot. A pause never bridges.
        return b.kind != RecordKind::Pause && b.HasBaseline() && b.ratio <= hyp + kBridgeMargin;
    };
    std::vector<Stretch> out;
    std::size_t i = 0;
    while (i < n && r[i].start < from - kTimeSlack) {
        ++i;
    }
    while (final(i)) {
        // A stretch cannot start right after missing data, where its true beginning may be hidden,
        // nor at a record without a baseline.
        if (!r[i].reduced || r[i].afterBarrier || !r[i].HasBaseline()) {
            ++i;
            continue;
        }
        // Grow from the first clearly reduced breath to the first breath back near the baseline.
        double weighted = 0.0;
        double seconds = 0.0;
        bool broken = false;
        bool open = false;
        std::size_t j = i;
        for (;;) {
            broken = broken || !r[j].HasBaseline();
            // Weighted by duration, so that short breaths do not count as much as long ones: 10 s
            // at 0.4 and 5 s at 0.85 give 8.25 / 15 = 0.55.
            weighted += r[j].ratio * r[j].Duration();
            seconds += r[j].Duration();
            ++j;
            if (!final(j)) {
                open = true;
                break;
            }
            if (r[j].afterBarrier) {
                broken = true;
                break;
            }
            if (r[j].reduced) {
                continue;
            }
            // Up to two breaths a little above the threshold between reduced ones stay in the event.
            std::size_t k = j;
            // Looks ahead without moving j: bridging breaths join only if a reduced one follows
            // them. Otherwise the stretch ends where they began, at r[j].start.
            while (k < j + kBridgeBreaths && final(k) && !r[k].afterBarrier && !r[k].reduced &&
                   Bridging(r[k])) {
                ++k;
            }
            if (k > j && !final(k)) {
                open = true;
                break;
            }
            if (k > j && r[k].reduced && !r[k].afterBarrier) {
                for (; j < k; ++j) {
                    weighted += r[j].ratio * r[j].Duration();
                    seconds += r[j].Duration();
                }
                continue;
            }
            break;
        }
        if (open) {
            // Nothing beyond an open stretch is looked at, so it is always the last one returned.
            // A scan resumed at this start meets the same record first.
            out.push_back({r[i].start, r[i].start, r[i].baseline, 1.0, Stretch::Status::Open});
            return out;
        }
        if (!broken && seconds > 0.0 && weighted / seconds <= hyp) {
            // The event starts at the nadir before its first reduced breath.
            const bool before = i > 0 && !r[i].afterBarrier && r[i - 1].end >= r[i].start - kTimeSlack;
            const double start = before ? std::min(r[i].start, r[i - 1].troughTime) : r[i].start;
            out.push_back({start, r[j].start, r[i].baseline, weighted / seconds, Stretch::Status::Complete});
        }
        i = j;
    }
    return out;
}

double CRespEventFinder::ApneaSeconds(const CBreathTracker& sensor, const Stretch& s) const {
    // Half the baseline, because the envelope is half the excursion: a baseline of 200 and a
    // fraction of 0.1 give a limit of 10.
    const double limit = m_rules.apneaFraction * s.baseline / 2.0;
    const std::deque<EnvelopePoint>& env = sensor.Envelope();
    auto it = std::lower_bound(env.begin(), env.end(), s.start,
                               [](const EnvelopePoint& p, double t) { return p.time < t; });
    const double step = 1.0 / CBreathTracker::kTargetRate;
    double longest = 0.0;
    double runStart = 0.0;
    double lastLow = 0.0;
    bool inRun = false;
    for (; it != env.end() && it->time < s.end; ++it) {
        if (it->value > limit) {
            continue;
        }
        // Low points up to 1 s apart belong to one run. Half a sample is added so that rounding
        // does not split a distance of exactly 1 s.
        if (!inRun || it->time - lastLow > kBlipSeconds + step / 2.0) {
            inRun = true;
            // A low envelope says the signal was low over its whole window.
            runStart = it->time - it->halfWidth;
        }
        lastLow = it->time;
        // With a half width of 1 s, low points from 101 s to 110 s give 111 - 100 = 11 s.
        longest = std::max(longest, lastLow + it->halfWidth - runStart);
    }
    return longest;
}

std::vector<RespFinding> CRespEventFinder::Decide(const Inputs& in, double& resume) const {
    double horizon = std::min(in.apneaSensor->FinalUntil(), in.hypopneaSensor->FinalUntil());
    for (const CBreathTracker* e : in.effort) {
        horizon = std::min(horizon, e->FinalUntil());
    }
    std::vector<RespFinding> decided;
    if (horizon <= resume) {
        return decided;
    }
    const std::vector<Stretch> apneaStretches = Stretches(*in.apneaSensor, resume, horizon);
    const std::vector<Stretch> hypopneaStretches =
        in.hypopneaSensor == in.apneaSensor ? apneaStretches : Stretches(*in.hypopneaSensor, resume, horizon);
    std::vector<Item> items;
    double openApneaFrom = horizon;
    for (const Stretch& s : apneaStretches) {
        if (s.status == Stretch::Status::Open) {
            items.push_back({Item::What::Open, s.start, s.start, 0.0});
            // The minimum applies to the time at apnea level, the maximum to the whole stretch.
            // With a 10-s minimum, a 14-s stretch with 8 s at that level is no apnea, but may
            // still pass as a hypopnea below.
            openApneaFrom = std::min(openApneaFrom, s.start);
        } else if (ApneaSeconds(*in.apneaSensor, s) >= m_rules.minSeconds &&
                   s.end - s.start <= m_rules.maxSeconds) {
            items.push_back({Item::What::Apnea, s.start, s.end, 100.0 * (1.0 - s.meanRatio)});
        }
    }
    for (const Stretch& s : hypopneaStretches) {
        if (s.status == Stretch::Status::Open) {
            items.push_back({Item::What::Open, s.start, s.start, 0.0});
            continue;
        }
        // Relies on all apneas being in `items` already, so the apnea loop has to run first.
        const bool inApnea = std::any_of(items.begin(), items.end(), [&](const Item& a) {
            return a.what == Item::What::Apnea && a.start < s.end && s.start < a.end;
        });
        const double seconds = s.end - s.start;
        if (!inApnea && seconds >= m_rules.minSeconds && seconds <= m_rules.maxSeconds) {
            items.push_back({Item::What::Hypopnea, s.start, s.end, 100.0 * (1.0 - s.meanRatio)});
        }
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.start < b.start; });

    for (const Item& item : items) {
        // An apnea may still take in what lies after an open stretch of the apnea sensor.
        const bool waits =
            item.what == Item::What::Open || (item.what == Item::What::Hypopnea && item.end > openApneaFrom);
        if (waits && !in.lastBlock) {
            resume = item.start;
            return decided;
        }
        if (item.what == Item::What::Open) {
            continue;
        }
        RespFinding f{item.start, item.end, RespHypopnea, item.dropPercent, 0.0};
        if (item.what == Item::What::Apnea) {
            f.kind = CEffortClassifier::Classify(item.start, item.end, in.effort);
        } else if (in.desaturations != nullptr) {
            const AnalysisCore::Desaturation* found = nullptr;
            for (const AnalysisCore::Desaturation& d : *in.desaturations) {
                if (d.start >= item.start - kTimeSlack && d.start <= item.end + kDesatStartsWithin) {
                    found = &d;
                    break;
                }
            }
            // For a hypopnea ending at 200 s, a desaturation may start up to 230 s, and its
            // absence is accepted only once SpO2 reaches 245 s. One that is found settles the
            // matter without waiting.
            if (found == nullptr && in.spo2Until < item.end + kDesatLooksUntil && !in.lastBlock) {
                resume = item.start;
                return decided;
            }
            if (found == nullptr) {
                // Without a desaturation the hypopnea is dropped, and resume moves past it so that
                // it is not looked at again.
                resume = item.end;
                continue;
            }
            f.desatPercent = found->Drop();
        }
        decided.push_back(f);
        resume = item.end;
    }
    resume = std::max(resume, horizon);
    return decided;
}

} // namespace QEL::RespDetect
