/*
 * Feeds the raw SpO2 channel block by block to the desaturation detector, asks once for the result
 * after the last block, and scores it against the planted falls. The same percentage, from the
 * option or else the rule row, sets the detector and decides which planted events count. Matched
 * pairs are then looked up again in both lists to compare their detail values.
 */
#include "tools/src/detect-eval/CSpo2Family.h"

#include "detection/spo2detect/CSpo2DetectorHandle.h"
#include "tools/src/detect-eval/CPassReader.h"

namespace QEL::Tools::DetectEval {

namespace {

constexpr int kSpo2Type = 4;
constexpr int kSpo2Channel = 21;

} // namespace

int CSpo2Family::Run(EvalContext& context, FamilyReport& report, std::string& error) {
    CNightSource& source = context.source;
    if (!source.Has(kSpo2Channel)) {
        error = "the recording has no SpO2 channel";
        return 0;
    }
    const VY7::Entity::RuleSpO2 rule = context.tables.Spo2Rule();
    const int od = context.options.odPercent.value_or(rule.ODPercent);
    // The rate as the channel table gives it, -1 when it has no such channel.
    const int tableRate = context.tables.FilterOf(kSpo2Channel).rate;
    Spo2Detect::CSpo2DetectorHandle detector;
    // The rule row holds seconds and the detector is given milliseconds, longest duration before
    // shortest: a row of 10 to 120 s is passed as 120000, 10000.
    if (Spo2Detect_SetParams(detector.get(), tableRate > 0 ? tableRate : -1, od, rule.MaxODSecond * 1000,
                             rule.MinODSecond * 1000) != 1) {
        error = "Spo2Detect refuses the SpO2 channel at " + std::to_string(tableRate) + " Hz";
        return 0;
    }
    CPassReader reader(source);
    const AnalysedRange range = reader.DefaultRange();
    std::vector<std::uint16_t> block;
    for (int i : CPassReader::BlockStarts(range)) {
        if (reader.ReadRaw(kSpo2Channel, i, std::min(i + CPassReader::kBlockMs, range.endMs), block)) {
            Spo2Detect_PutData(detector.get(), block.data(), static_cast<int>(block.size()));
        } else {
            // An unreadable block does not end the run; the detector still gets one call for it,
            // with null and no samples.
            Spo2Detect_PutData(detector.get(), nullptr, 0);
        }
    }
    const Spo2Result* result = Spo2Detect_GetResult(detector.get());
    if (result == nullptr) {
        error = "Spo2Detect gave no result";
        return 0;
    }
    std::vector<Interval> found;
    for (int i = 0; i < result->count; ++i) {
        const Spo2Event& e = result->events[i];
        const std::int64_t start = DeviceMsOfStartTime(range.startMs + e.offset - kReviewAxisShiftMs);
        found.push_back({start, start + e.duration, 0});
    }
    std::vector<Interval> truth;
    // Filled in step with truth, so an index into truth also finds the event with its detail
    // numbers.
    std::vector<TruthEvent> planted;
    for (const TruthEvent& e : context.truth.OfType(kSpo2Type)) {
        const std::optional<int> initial = e.DetailNumber(0);
        const std::optional<int> lowest = e.DetailNumber(1);
        // With od at 3, a planted fall from 96 to 94 is skipped and one from 96 to 93 counts. An
        // event lacking either number can't be judged by depth and is kept.
        if (e.startMs < range.startMs || e.EndMs() > range.endMs ||
            (initial && lowest && *initial - *lowest < od)) {
            continue;
        }
        truth.push_back({e.startMs, e.EndMs(), 0});
        planted.push_back(e);
    }
    report.preface.push_back("rules: a fall of " + std::to_string(od) + " % for " +
                             std::to_string(rule.MinODSecond) + " to " + std::to_string(rule.MaxODSecond) +
                             " s");
    report.rows.push_back(CEventMatcher::Compare("desaturation", truth, found,
                                                 context.options.list ? &report.listing : nullptr));
    int same = 0;
    int matched = 0;
    for (const auto& [t, f] : CEventMatcher::Match(truth, found)) {
        const TruthEvent& p = planted[static_cast<std::size_t>(t)];
        const Spo2Event& e = result->events[f];
        // All three details must agree for the pair to count as same. A detail missing from the
        // planted event compares unequal to any number.
        same += p.DetailNumber(0) == e.initial && p.DetailNumber(1) == e.lowest && p.DetailNumber(2) == e.last
                    ? 1
                    : 0;
        ++matched;
    }
    report.notes.push_back("detail initial|lowest|last as planted for " + std::to_string(same) + " of " +
                           std::to_string(matched) + " matched");
    return 1;
}

} // namespace QEL::Tools::DetectEval
