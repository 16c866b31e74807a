/*
 * Scores the detection of respiratory events in one night against its planted events. Run picks
 * the selected channels the recording has, lays the options over the rule row and gives RespDetect
 * one descriptor and one filter per channel. It then feeds a single detector block by block in
 * time order and gathers the accepted events as spans of device time. The planted events are
 * narrowed to those the range and the rules allow, and both lists go to CEventMatcher for the
 * rows. Matched apneas also give a table of types, and the two list sizes give the AHI.
 */
#include "foundation/devicemodels/DeviceModels.h"
#include "tools/src/detect-eval/CRespFamily.h"

#include "detection/respdetect/CRespDetectorHandle.h"
#include "tools/src/detect-eval/CPassReader.h"

#include <cstdio>
#include <memory>

namespace QEL::Tools::DetectEval {

namespace {

constexpr int kRespiration = 5;
constexpr int kSpo2Channel = 21;
constexpr int kVentilatorFlow = 65;
constexpr int kVentilatorDevice = kDeviceVentilator;

// An accepted detection in device ms. Its kind may be the unclassified RespApnea, which the
// planted events do not have.
struct Found {
    Interval span;
    int kind;
};

// Run needs at least one of these. Other selected channels are fed to the detector too, but are
// not enough on their own.
bool IsFlow(std::uint32_t code) {
    return code == 6 || code == 26 || code == kVentilatorFlow;
}

// Truth subtype (1 obstructive, 2 central, 3 mixed, 4 hypopnea) as a RespDetect kind.
int KindOfSubtype(int subtype) {
    switch (subtype) {
        case 1:
            return RespObstructive;
        case 2:
            return RespCentral;
        case 3:
            return RespMixed;
        // Takes whatever is not 1 to 3, so a planted event can never become RespApnea; the row
        // index of the type table relies on that.
        default:
            return RespHypopnea;
    }
}

// The values go in as doubles, so the format may hold only floating-point placeholders, three at
// most. Values beyond those the format uses are ignored.
std::string Format(const char* format, double a, double b = 0.0, double c = 0.0) {
    char text[160];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

} // namespace

int CRespFamily::Run(EvalContext& context, FamilyReport& report, std::string& error) {
    CNightSource& source = context.source;
    const EvalOptions& options = context.options;
    std::vector<std::uint32_t> codes;
    bool anyFlow = false;
    // The order of selection becomes the shared index of codes, descs, filters and blocks.
    for (std::uint32_t code : context.tables.SelectedChannels(kRespiration)) {
        if (source.Has(code)) {
            codes.push_back(code);
            anyFlow = anyFlow || IsFlow(code);
        }
    }
    if (!anyFlow) {
        error = "no flow channel selected for respiratory events in this recording";
        return 0;
    }
    VY7::Entity::RuleRes rule = context.tables.RespirationRule();
    // An option that is set replaces the value of the rule row; one left out keeps it.
    rule.APNDropThresh = options.apnDrop.value_or(rule.APNDropThresh);
    rule.HYPDropThresh = options.hypDrop.value_or(rule.HYPDropThresh);
    rule.MinTime = options.minSeconds.value_or(rule.MinTime);
    rule.MaxTime = options.maxSeconds.value_or(rule.MaxTime);
    const VY7::Entity::RuleSpO2 spo2Rule = context.tables.Spo2Rule();
    const int od = options.odPercent.value_or(spo2Rule.ODPercent);
    // This one flag decides the descriptor, the block records, the filtering of planted hypopneas
    // and the preface text. Testing the conditions separately in those places could let the report
    // disagree with what the detector was given.
    const bool withSpo2 = rule.IncludeSPO2Flag != 0 && source.Has(kSpo2Channel) && !options.noSpo2;

    std::vector<RespChannelDesc> descs;
    std::vector<std::unique_ptr<CPassFilter>> filters;
    for (std::uint32_t code : codes) {
        const int rate = source.RateOf(code);
        // Time limits go in as tenths of a second, so a MinTime of 10 s becomes 100. The
        // ventilator's flow channel carries the ventilator's device type, whatever device the
        // recording names.
        descs.push_back(
            {code == kVentilatorFlow ? kVentilatorDevice : static_cast<int32_t>(source.DeviceType()),
             static_cast<int32_t>(code), static_cast<int16_t>(rate), 255,
             static_cast<int16_t>(rule.APNDropThresh), static_cast<int16_t>(rule.HYPDropThresh),
             static_cast<int16_t>(rule.MinTime * 10), static_cast<int16_t>(rule.MaxTime * 10)});
        filters.push_back(
            std::make_unique<CPassFilter>(context.tables.FilterOf(code), rate, options.notchHz));
    }
    // Limits are in ms here, not in tenths as above. It is built even without saturation in use,
    // but then a null pointer is passed in its place.
    const RespSpo2Desc spo2Desc{static_cast<int16_t>(od), static_cast<int16_t>(source.RateOf(kSpo2Channel)),
                                spo2Rule.MinODSecond * 1000, spo2Rule.MaxODSecond * 1000};
    RespDetect::CRespDetectorHandle detector;
    if (!RespDetect_SetParams(detector.get(), descs.data(), static_cast<int>(descs.size()),
                              withSpo2 ? &spo2Desc : nullptr)) {
        error = "RespDetect refused the channel descriptors";
        return 0;
    }

    CPassReader reader(source);
    const AnalysedRange range = reader.DefaultRange();
    // One buffer per entry of codes and a last one for SpO2. The records hold bare pointers into
    // them, so a buffer must not change between the making of its record and the call of
    // RespDetect_Analyze.
    std::vector<std::vector<std::uint16_t>> blocks(codes.size() + 1);
    std::vector<Found> found;
    for (int cs : CPassReader::BlockStarts(range)) {
        // The last block stops at the end of the range: from 2000 to 9002000 ms the blocks start
        // at 2000, 3602000 and 7202000, and the third is half an hour long.
        const int ce = std::min(cs + CPassReader::kBlockMs, range.endMs);
        std::vector<RespBlockData> records;
        for (std::size_t i = 0; i < codes.size(); ++i) {
            if (!reader.ReadFiltered(codes[i], *filters[i], cs, ce, blocks[i])) {
                // An unreadable channel still gets its record, with no samples and a null pointer.
                // The records thus keep the order of the descriptors, and the block is analysed
                // with the channels that remain.
                blocks[i].clear();
            }
            records.push_back({descs[i].deviceType, descs[i].channel, 0,
                               static_cast<int32_t>(blocks[i].size()),
                               blocks[i].empty() ? nullptr : blocks[i].data()});
        }
        if (withSpo2) {
            std::vector<std::uint16_t>& spo2 = blocks.back();
            if (!reader.ReadRaw(kSpo2Channel, cs, ce, spo2)) {
                spo2.clear();
            }
            records.push_back({static_cast<int32_t>(source.DeviceType()), kSpo2Channel, 0,
                               static_cast<int32_t>(spo2.size()), spo2.empty() ? nullptr : spo2.data()});
        }
        int n = 0;
        const RespEvent* events =
            RespDetect_Analyze(detector.get(), records.data(), static_cast<int>(records.size()), &n);
        for (int i = 0; events != nullptr && i < n; ++i) {
            // What is dropped here reaches neither the rows nor the AHI.
            if (events[i].valid == 0 || events[i].kind < RespHypopnea || events[i].kind > RespMixed) {
                continue;
            }
            // The offset is counted from the start of the range, not of the block, so cs must not
            // be added for later blocks.
            const std::int64_t start =
                DeviceMsOfStartTime(range.startMs + events[i].offset - kReviewAxisShiftMs);
            found.push_back({{start, start + events[i].duration, 0}, events[i].kind});
        }
    }

    // The planted events the rules can see.
    std::vector<std::pair<Interval, int>> truth;
    for (const TruthEvent& e : context.truth.OfType(kRespiration)) {
        // An event that reaches past either end was not fully fed to the detector and would count
        // unfairly as missed.
        if (e.startMs < range.startMs || e.EndMs() > range.endMs) {
            continue;
        }
        // With saturation in use and od at 3, a planted hypopnea whose detail number is 2 is left
        // out, and one with 3 stays. An event without the number stays as well, since od then
        // stands in for it.
        if (e.subtype == 4 && withSpo2 && e.DetailNumber(1).value_or(od) < od) {
            continue;
        }
        truth.push_back({{e.startMs, e.EndMs(), 0}, KindOfSubtype(e.subtype)});
    }
    // Keeps the order of the items, which the type table needs to get from a matched interval back
    // to its kind.
    const auto select = [](const auto& items, auto keep) {
        std::vector<Interval> out;
        for (const auto& item : items) {
            if (keep(item)) {
                out.push_back(item.first);
            }
        }
        return out;
    };
    const auto truthOf = [&](auto keep) {
        return select(truth, [&](const std::pair<Interval, int>& t) { return keep(t.second); });
    };
    const auto foundOf = [&](auto keep) {
        std::vector<Interval> out;
        for (const Found& f : found) {
            if (keep(f.kind)) {
                out.push_back(f.span);
            }
        }
        return out;
    };
    const auto isApnea = [](int kind) { return kind != RespHypopnea; };
    const std::vector<Interval> truthApneas = truthOf(isApnea);
    const std::vector<Interval> foundApneas = foundOf(isApnea);
    report.rows.push_back(CEventMatcher::Compare("apnea", truthApneas, foundApneas,
                                                 context.options.list ? &report.listing : nullptr));
    report.rows.push_back(CEventMatcher::Compare("hypopnea", truthOf([](int k) { return k == RespHypopnea; }),
                                                 foundOf([](int k) { return k == RespHypopnea; }),
                                                 context.options.list ? &report.listing : nullptr));
    const char* names[] = {"obstructive", "central", "mixed"};
    const int kinds[] = {RespObstructive, RespCentral, RespMixed};
    for (int i = 0; i < 3; ++i) {
        const int kind = kinds[i];
        // An apnea found under the wrong type can match in the apnea row and still be missed in
        // one of these rows and false in another. Unclassified finds appear in none of the three.
        report.rows.push_back(CEventMatcher::Compare(names[i], truthOf([&](int k) { return k == kind; }),
                                                     foundOf([&](int k) { return k == kind; })));
    }

    // Type of the matched apneas: rows the planted type, columns the type found.
    std::vector<int> truthKinds;
    // Same test and same order as for truthApneas, so an index from Match names the same event in
    // both lists; foundKinds pairs with foundApneas likewise.
    for (const auto& t : truth) {
        if (isApnea(t.second)) {
            truthKinds.push_back(t.second);
        }
    }
    std::vector<int> foundKinds;
    for (const Found& f : found) {
        if (isApnea(f.kind)) {
            foundKinds.push_back(f.kind);
        }
    }
    int confusion[3][4] = {};
    int right = 0;
    int matched = 0;
    for (const auto& [t, f] : CEventMatcher::Match(truthApneas, foundApneas)) {
        // The offsets need the obstructive, central and mixed kinds to be consecutive in that
        // order. A planted central apnea found as mixed then raises confusion[1][2] and leaves
        // right as it is.
        const int row = truthKinds[static_cast<std::size_t>(t)] - RespObstructive;
        const int kind = foundKinds[static_cast<std::size_t>(f)];
        const int column = kind == RespApnea ? 3 : kind - RespObstructive;
        ++confusion[row][column];
        right += kind == truthKinds[static_cast<std::size_t>(t)] ? 1 : 0;
        ++matched;
    }
    report.notes.push_back(
        "matched apneas by type (rows planted, columns found): obstructive central mixed unclassified");
    for (int r = 0; r < 3; ++r) {
        report.notes.push_back(std::string(names[r]) + " " + std::to_string(confusion[r][0]) + " " +
                               std::to_string(confusion[r][1]) + " " + std::to_string(confusion[r][2]) + " " +
                               std::to_string(confusion[r][3]));
    }
    // Without an effort channel every apnea is unclassified: there is no type to get right.
    const int unclassified = confusion[0][3] + confusion[1][3] + confusion[2][3];
    // Unclassified finds stay in the divisor: 10 matched apneas with 6 right and 3 unclassified
    // give 0.600, not 6 / 7. The figure type_right is set only in this branch, so a program
    // reading it must expect it to be absent.
    if (matched > 0 && unclassified < matched) {
        report.notes.push_back(Format("apnea type right %.3f", static_cast<double>(right) / matched));
        report.figures["type_right"] = static_cast<double>(right) / matched;
    } else {
        report.notes.push_back(matched > 0
                                   ? "apnea type right - (no effort channel: every apnea unclassified)"
                                   : "apnea type right -");
    }
    const double sleepHours = context.truth.SleepSeconds() / 3600.0;
    // Without sleep there is nothing to divide by, and both AHI figures stay unset. Otherwise
    // apneas and hypopneas count together: 40 events in 8 hours give 5.0.
    if (sleepHours > 0.0) {
        report.figures["ahi_truth"] = truth.size() / sleepHours;
        report.figures["ahi_found"] = found.size() / sleepHours;
        report.notes.push_back(Format("ahi truth %.1f found %.1f (per hour of sleep, %.2f h)",
                                      truth.size() / sleepHours, found.size() / sleepHours, sleepHours));
    }
    // Added last but printed above the table. It shows the limits after the options were applied,
    // in two pieces because Format takes three numbers at most.
    report.preface.push_back(
        withSpo2 ? Format("rules: APN %.0f %% HYP %.0f %% MinTime %.0f s", rule.APNDropThresh,
                          rule.HYPDropThresh, rule.MinTime) +
                       Format(" MaxTime %.0f s, hypopneas need a desaturation of %.0f %%", rule.MaxTime, od)
                 : Format("rules: APN %.0f %% HYP %.0f %% MinTime %.0f s", rule.APNDropThresh,
                          rule.HYPDropThresh, rule.MinTime) +
                       Format(" MaxTime %.0f s, hypopneas on flow alone", rule.MaxTime));
    return 1;
}

} // namespace QEL::Tools::DetectEval
