/*
 * Runs the snore detector over the analysed range of one night and scores what it finds against
 * the planted snores. The one selected channel passes through its filter chain block by block into
 * a single detector, whose parameters must be accepted before the first block. Found and planted
 * events are then brought to the same interval form and matched into one report row. A failed
 * check ends the run with 0 and a message, before anything is added to the report.
 */
#include "tools/src/detect-eval/CSnoreFamily.h"

#include "detection/snoredetect/CSnoreDetectorHandle.h"
#include "tools/src/detect-eval/CPassReader.h"

namespace QEL::Tools::DetectEval {

namespace {

constexpr int kSnoreType = 6;

} // namespace

int CSnoreFamily::Run(EvalContext& context, FamilyReport& report, std::string& error) {
    CNightSource& source = context.source;
    const std::vector<std::uint32_t> selected = context.tables.SelectedChannels(kSnoreType);
    // The size test comes first, so front() is not called on an empty selection.
    if (selected.size() != 1 || !source.Has(selected.front())) {
        error = "no single snore channel selected in this recording";
        return 0;
    }
    const std::uint32_t code = selected.front();
    const int rate = source.RateOf(code);
    const CPassFilter filter(context.tables.FilterOf(code), rate, context.options.notchHz);
    if (filter.ReadAheadMs() > CPassFilter::kLongestReadAheadMs) {
        error = "Prepared Data is not enough! Current prepare million Seconds:" +
                std::to_string(filter.ReadAheadMs()) + " ms";
        return 0;
    }
    const int sensibility = context.options.sensibility.value_or(context.tables.SnoreRule().Sensibility);
    SnoreDetect::CSnoreDetectorHandle detector;
    if (SnoreDetect_SetParams(detector.get(), static_cast<int>(source.DeviceType()), static_cast<int>(code),
                              rate, sensibility) != 1) {
        error = "SnoreDetect refuses channel " + std::to_string(code) + " at " + std::to_string(rate) + " Hz";
        return 0;
    }
    CPassReader reader(source);
    const AnalysedRange range = reader.DefaultRange();
    std::vector<std::uint16_t> block;
    // Each Analyze call overwrites events and count, so after the loop they hold what the last
    // block's call gave. With no blocks they stay null and 0, and found stays empty.
    const SnoreEvent* events = nullptr;
    int count = 0;
    for (int cs : CPassReader::BlockStarts(range)) {
        if (!reader.ReadFiltered(code, filter, cs, std::min(cs + CPassReader::kBlockMs, range.endMs),
                                 block)) {
            error = "a block of the snore channel could not be read";
            return 0;
        }
        if (SnoreDetect_Analyze(detector.get(), block.data(), static_cast<int>(block.size()), &events,
                                &count) != 1) {
            error = "SnoreDetect refuses a block of channel " + std::to_string(code);
            return 0;
        }
    }
    std::vector<Interval> found;
    for (int i = 0; events != nullptr && i < count; ++i) {
        // Offsets count from the analysed start, so range.startMs is added before the shift and
        // the conversion to device time.
        const std::int64_t start = DeviceMsOfStartTime(range.startMs + events[i].offset - kReviewAxisShiftMs);
        found.push_back({start, start + events[i].duration, 0});
    }
    std::vector<Interval> truth;
    for (const TruthEvent& e : context.truth.OfType(kSnoreType)) {
        // A planted snore that crosses either edge of the range is left out, since the detector
        // was not fed all of it.
        if (e.startMs >= range.startMs && e.EndMs() <= range.endMs) {
            truth.push_back({e.startMs, e.EndMs(), 0});
        }
    }
    report.preface.push_back("channel " + std::to_string(code) + ", Sensibility " +
                             std::to_string(sensibility));
    report.rows.push_back(
        CEventMatcher::Compare("snore", truth, found, context.options.list ? &report.listing : nullptr));
    return 1;
}

} // namespace QEL::Tools::DetectEval
