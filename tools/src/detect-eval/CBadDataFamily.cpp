/*
 * Scores the bad-data detector against the planted events of a night. Run feeds each eligible
 * channel through its own detector block by block, collects the findings as intervals and matches
 * them with the truth events inside the same range. A matched finding takes its kind from the
 * truth event, an unmatched one from its reason flags. The result is one report row per kind and,
 * on request, a list of misses and false findings.
 */
#include "tools/src/detect-eval/CBadDataFamily.h"

#include "detection/baddatadetect/CBadDataDetectorHandle.h"
#include "tools/src/detect-eval/CPassReader.h"

#include <array>
#include <sstream>

namespace QEL::Tools::DetectEval {

namespace {

constexpr int kBadDataType = 1;
constexpr std::uint32_t kSpo2Channel = 21;
constexpr std::array<const char*, 5> kKinds = {"hum", "pop", "flat", "clip", "dropout"};

// The index returned also serves as the kind's place in the onset lists and report rows. An
// unknown name gives -1, which Run uses to leave out truth events of other kinds.
int KindIndex(const std::string& name) {
    for (std::size_t i = 0; i < kKinds.size(); ++i) {
        if (name == kKinds[i]) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Flat wins when several flags are set. Rails mean a dropout on the SpO2 channel and clipping
// elsewhere, and anything else counts as a pop. Hum is never returned, so a finding counts as hum
// only through a match.
int KindOfReasons(int reasons, std::uint32_t code) {
    if ((reasons & BadDataFlat) != 0) {
        return KindIndex("flat");
    }
    if ((reasons & BadDataOnRails) != 0) {
        return KindIndex(code == kSpo2Channel ? "dropout" : "clip");
    }
    return KindIndex("pop");
}

// Electrode channels (active electrode in the high byte) by what they record.
bool IsEcg(std::uint32_t code) {
    // For example, code 4357 is 17 * 256 + 5, so its active electrode is 17 and it counts as ECG.
    const std::uint32_t active = code >> 8;
    return active == 17 || active == 19 || active == 22;
}

} // namespace

// The pair is the upper limit, then the lower one, in the order the detector takes them and the
// report prints them.
std::pair<int, int> CBadDataFamily::DefaultLimits(std::uint32_t code) {
    if (code == kSpo2Channel) {
        return {100, 0};
    }
    if (IsEcg(code)) {
        return {5000, 2};
    }
    return {400, 2};
}

int CBadDataFamily::Run(EvalContext& context, FamilyReport& report, std::string& error) {
    CNightSource& source = context.source;
    CPassReader reader(source);
    const AnalysedRange range = reader.DefaultRange();
    struct Detection {
        Interval span;
        int reasons;
        std::uint32_t code;
    };
    std::vector<Detection> found;
    std::vector<std::uint16_t> block;
    std::ostringstream limitsLine;
    limitsLine << "limits CODE:UPPER:LOWER";
    for (const SourceChannel& channel : source.Channels()) {
        // Codes below 256 have no active electrode in the high byte, so they are skipped, except
        // for SpO2.
        if (channel.code < 256 && channel.code != kSpo2Channel) {
            continue;
        }
        auto limits = DefaultLimits(channel.code);
        // Limits given in the options replace the whole pair, not just one side.
        if (const auto given = context.options.limits.find(channel.code);
            given != context.options.limits.end()) {
            limits = given->second;
        }
        limitsLine << ' ' << channel.code << ':' << limits.first << ':' << limits.second;
        // Made anew for each channel, so neither limits nor detector state pass from one to the
        // next, while all blocks of a channel share it.
        BadDataDetect::CBadDataDetectorHandle detector;
        if (!BadDataDetect_SetThresh(detector.get(), channel.rate, limits.first, limits.second)) {
            error = "BadDataDetect refused the limits of channel " + std::to_string(channel.code);
            return 0;
        }
        for (int g : CPassReader::BlockStarts(range)) {
            const bool read =
                reader.ReadRaw(channel.code, g, std::min(g + CPassReader::kBlockMs, range.endMs), block);
            int n = 0;
            // A block that cannot be read is still passed on, as null with no samples, so the
            // detector is called once for every block and the run goes on.
            const BadDataEvent* events = BadDataDetect_Analyze(detector.get(), read ? block.data() : nullptr,
                                                               read ? static_cast<int>(block.size()) : 0, &n);
            for (int i = 0; events != nullptr && i < n; ++i) {
                // Offsets count from the start of the block, so g is added; the axis shift is then
                // taken off and the result converted to device time, the scale on which it is
                // compared with the truth.
                const std::int64_t start = DeviceMsOfStartTime(g + events[i].offset - kReviewAxisShiftMs);
                found.push_back(
                    {{start, start + events[i].duration, channel.code}, events[i].reasons, channel.code});
            }
        }
    }
    report.preface.push_back(limitsLine.str());

    std::vector<Interval> truth;
    std::vector<int> truthKind;
    for (const TruthEvent& e : context.truth.OfType(kBadDataType)) {
        const int kind = KindIndex(e.detail);
        // An event must lie wholly inside the analysed range on a channel the source has; others
        // count neither as planted nor as missed.
        if (kind >= 0 && source.Has(e.channel) && e.startMs >= range.startMs && e.EndMs() <= range.endMs) {
            truth.push_back({e.startMs, e.EndMs(), e.channel});
            truthKind.push_back(kind);
        }
    }
    // Keeps the order of found, so one index serves spans, found and foundKind.
    std::vector<Interval> spans;
    for (const Detection& d : found) {
        spans.push_back(d.span);
    }
    std::vector<int> foundKind(found.size(), -1);
    std::vector<bool> truthMatched(truth.size(), false);
    std::array<std::vector<double>, kKinds.size()> onsets;
    for (const auto& [t, f] : CEventMatcher::Match(truth, spans)) {
        truthMatched[static_cast<std::size_t>(t)] = true;
        const int kind = truthKind[static_cast<std::size_t>(t)];
        foundKind[static_cast<std::size_t>(f)] = kind;
        // The onset error is positive when the detector starts late: a truth start of 10000 and a
        // finding at 10400 give 400.
        onsets[static_cast<std::size_t>(kind)].push_back(static_cast<double>(
            spans[static_cast<std::size_t>(f)].startMs - truth[static_cast<std::size_t>(t)].startMs));
    }
    for (std::size_t k = 0; k < kKinds.size(); ++k) {
        int planted = 0;
        for (int kind : truthKind) {
            planted += kind == static_cast<int>(k) ? 1 : 0;
        }
        int detected = 0;
        for (std::size_t f = 0; f < found.size(); ++f) {
            // Detected includes false findings: with two planted pops, one matched, and one
            // unmatched finding judged a pop, the row gets 2 planted, 2 detected and one onset.
            const int kind =
                foundKind[f] >= 0 ? foundKind[f] : KindOfReasons(found[f].reasons, found[f].code);
            detected += kind == static_cast<int>(k) ? 1 : 0;
        }
        report.rows.push_back(CEventMatcher::Row(kKinds[k], planted, detected, onsets[k]));
    }
    if (context.options.list) {
        // Each with its channel: "missed pop START DURATION CHANNEL".
        auto line = [&](const char* what, int kind, const Interval& i) {
            report.listing.push_back(std::string(what) + " " + kKinds[static_cast<std::size_t>(kind)] + " " +
                                     std::to_string(i.startMs) + " " + std::to_string(i.endMs - i.startMs) +
                                     " " + std::to_string(i.group));
        };
        for (std::size_t t = 0; t < truth.size(); ++t) {
            if (!truthMatched[t]) {
                line("missed", truthKind[t], truth[t]);
            }
        }
        for (std::size_t f = 0; f < found.size(); ++f) {
            // A kind still at -1 means that no truth event was matched to this finding.
            if (foundKind[f] < 0) {
                line("false", KindOfReasons(found[f].reasons, found[f].code), spans[f]);
            }
        }
    }
    return 1;
}

} // namespace QEL::Tools::DetectEval
