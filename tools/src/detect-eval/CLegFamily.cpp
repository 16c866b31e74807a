/*
 * Runs the leg movement detector over the night and compares its movements with the planted ones.
 * Run sets up the filters and the detector, feeds the analysed range block by block, then moves
 * the results to device time and matches them per leg. It reports two rows, all movements and the
 * periodic ones, and an hourly index of the periodic ones. The detector must have its parameters
 * before the first block and is asked for results only after the last.
 */
#include "tools/src/detect-eval/CLegFamily.h"

#include "detection/legdetect/CLegDetectorHandle.h"
#include "foundation/devicemodels/DeviceModels.h"
#include "tools/src/detect-eval/CPassReader.h"

#include <algorithm>
#include <cstdio>

namespace QEL::Tools::DetectEval {

namespace {

constexpr int kLegType = 8;
constexpr int kPeriodic = 3;
constexpr std::uint32_t kFirstLeg = 3342;
constexpr std::uint32_t kSecondLeg = 3856;

// Movements of the two legs less than 0.5 s apart count once (WASM bilateral).
int CountOnce(std::vector<Interval> movements) {
    std::sort(movements.begin(), movements.end(),
              [](const Interval& a, const Interval& b) { return a.startMs < b.startMs; });
    int count = 0;
    std::int64_t groupEnd = -1;
    std::int64_t groupLeg = -1;
    for (const Interval& m : movements) {
        // The test on count keeps the initial groupEnd of -1 from absorbing a first movement that
        // starts before 499 ms. A movement from 1000 to 2000 on one leg and one at 2400 on the
        // other count once, since 2400 is below 2500, and the group then lasts to the later end.
        // groupLeg stays with the movement that opened the group, so another one on that leg
        // counts anew.
        if (count > 0 && m.group != groupLeg && m.startMs < groupEnd + 500) {
            groupEnd = std::max(groupEnd, m.endMs);
            continue;
        }
        ++count;
        groupEnd = m.endMs;
        groupLeg = m.group;
    }
    return count;
}

std::string Fixed(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

} // namespace

int CLegFamily::Run(EvalContext& context, FamilyReport& report, std::string& error) {
    CNightSource& source = context.source;
    if (!source.Has(kFirstLeg)) {
        error = "the recording has no leg channel 3342";
        return 0;
    }
    const unsigned int model = source.DeviceType();
    // The second leg is used only on this model, even if another recording holds channel 3856. The
    // flag also decides below which truth events count.
    const bool two = model == kDeviceJ8Pro && source.Has(kSecondLeg);
    // Models other than the J8 Pro and J8 Elite have no filter lookup: empty settings.
    const int rate = source.RateOf(kFirstLeg);
    const ChannelFilter none{kFirstLeg, "", rate, -1.0, -1.0, false};
    const bool lookup = model == kDeviceJ8Pro || model == kDeviceJ8Elite;
    const CPassFilter first(lookup ? context.tables.FilterOf(kFirstLeg) : none, rate,
                            context.options.notchHz);
    const CPassFilter second(context.tables.FilterOf(kSecondLeg), rate, context.options.notchHz);
    // Checked before any data is read, and for the second filter only when that leg is used.
    if (first.ReadAheadMs() > CPassFilter::kLongestReadAheadMs ||
        (two && second.ReadAheadMs() > CPassFilter::kLongestReadAheadMs)) {
        error = "the leg filters need more read-ahead than the pass allows";
        return 0;
    }
    // The rule row's defaults: Sensibility 50, 0.5-10 s, 4 movements 5-90 s apart.
    const int sensibility = context.options.sensibility.value_or(50);
    LegDetect::CLegDetectorHandle detector;
    if (LegDetect_SetParams(detector.get(), static_cast<int>(model), rate, sensibility, 500, 10000, 4, 5000,
                            90000) != 1) {
        error = "LegDetect refuses the leg channels at " + std::to_string(rate) + " Hz";
        return 0;
    }
    CPassReader reader(source);
    const AnalysedRange range = reader.DefaultRange();
    std::vector<std::uint16_t> a;
    std::vector<std::uint16_t> b;
    for (int start : CPassReader::BlockStarts(range)) {
        // The last block is cut at the end of the range. The same detector takes all blocks in
        // order, so it receives the night as one continuous run.
        const int end = std::min(start + CPassReader::kBlockMs, range.endMs);
        const bool hasA = reader.ReadFiltered(kFirstLeg, first, start, end, a);
        const bool hasB = two && reader.ReadFiltered(kSecondLeg, second, start, end, b);
        if (!hasA && !hasB) {
            error = "a chunk without leg samples";
            return 0;
        }
        // The detector takes a single sample count for both legs, so the shorter buffer sets it:
        // 1000 and 990 samples give 990. A leg that could not be read goes in as null and the
        // other sets the count.
        const std::size_t n = hasA && hasB ? std::min(a.size(), b.size()) : hasA ? a.size() : b.size();
        if (LegDetect_Analyze(detector.get(), hasA ? a.data() : nullptr, hasB ? b.data() : nullptr,
                              static_cast<int>(n)) != 1) {
            error = "LegDetect refuses a chunk of the leg channels";
            return 0;
        }
    }
    int count = 0;
    const LegMovement* result = LegDetect_GetResult(detector.get(), &count);
    std::vector<Interval> found;
    std::vector<Interval> foundPlm;
    for (int i = 0; i < count; ++i) {
        const LegMovement& m = result[i];
        if (m.valid == 0) {
            continue;
        }
        // StartTime = start + offset - 2000 on the review axis; device time adds 2000 back.
        const std::int64_t start = DeviceMsOfStartTime(range.startMs + m.start - kReviewAxisShiftMs);
        // The leg's channel code becomes the interval's group, as it does for the truth below, so
        // a movement can only match one on the same leg.
        const std::int64_t leg = m.side == 1 ? kFirstLeg : kSecondLeg;
        found.push_back({start, start + m.duration, leg});
        // Each valid movement goes into the first list, and those of a kind other than 1 into the
        // periodic list as well.
        if (m.kind != 1) {
            foundPlm.push_back({start, start + m.duration, leg});
        }
    }
    std::vector<Interval> truth;
    std::vector<Interval> truthPlm;
    for (const TruthEvent& e : context.truth.OfType(kLegType)) {
        // Truth events must lie wholly inside the analysed range, because the detector saw nothing
        // outside it; one cut by either edge would otherwise count as missed. With one leg in use,
        // events on other channels are dropped for the same reason.
        if (e.startMs < range.startMs || e.EndMs() > range.endMs || (!two && e.channel != kFirstLeg)) {
            continue;
        }
        truth.push_back({e.startMs, e.EndMs(), e.channel});
        if (e.subtype == kPeriodic) {
            truthPlm.push_back({e.startMs, e.EndMs(), e.channel});
        }
    }
    std::vector<std::string>* listing = context.options.list ? &report.listing : nullptr;
    report.preface.push_back("rules: Sensibility " + std::to_string(sensibility) +
                             ", movements 0.5-10 s, series of 4 at 5-90 s; channels " +
                             (two ? "3342 and 3856" : "3342"));
    report.rows.push_back(CEventMatcher::Compare("lm", truth, found, listing));
    report.rows.push_back(CEventMatcher::Compare("plm", truthPlm, foundPlm, listing));
    const double hours = context.truth.SleepSeconds() / 3600.0;
    // Movements per hour of sleep, with both sides divided by the truth's sleep time so that they
    // differ only in their movements. 105 counted movements in 25200 s (7 h) give 15. The rows
    // above count the legs separately, so their totals can exceed the counts used here. Without
    // sleep time the index is 0.
    const double truthIndex = hours > 0.0 ? CountOnce(truthPlm) / hours : 0.0;
    const double foundIndex = hours > 0.0 ? CountOnce(foundPlm) / hours : 0.0;
    report.notes.push_back("plmi " + Fixed(truthIndex) + " " + Fixed(foundIndex));
    report.figures["plmi_truth"] = truthIndex;
    report.figures["plmi_found"] = foundIndex;
    return 1;
}

} // namespace QEL::Tools::DetectEval
