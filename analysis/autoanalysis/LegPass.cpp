/*
 * Finds movements on one or two leg channels and stores them as events. The pass prepares a filter
 * for each leg, feeds the recorded blocks in time order to a single detector object, and then
 * turns the detector's times back into review times for ReplaceAutoEvents. The database scope
 * stands open from the start, since the detection rule is read from it and the events are written
 * through it. The returns ahead of ReplaceAutoEvents have deleted nothing, so the stored leg
 * events survive them.
 */
#include "analysis/autoanalysis/LegPass.h"

#include "analysis/autoanalysis/AutoPasses.h"
#include "analysis/autoanalysis/internal/AnalysisDbScope.h"

#include "analysis/shell/CIStudyMessageSink.h"
#include "analysis/shell/CStudyDatabase.h"
#include "buffer/CKXBuffer.h"
#include "platform/log/CQelLog.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace QEL::VY7::Analysis::Auto {

namespace {

constexpr int kLegType = 8;
// The longest pre-roll accepted, itself included: 2000 ms passes the check below, 2001 ms does
// not.
constexpr int kMaxLegLeadMs = 2000;

// What one leg carries through the block loop: a filter prepared once, and samples that are
// overwritten with each block.
struct Leg {
    int code = 0;
    PassFilter filter;
    std::vector<std::uint16_t> block;
    // Set anew for each block; when false, the detector gets a null pointer for this leg.
    bool read = false;
};

void NoLegData(const PassContext& context) {
    QEL_LOG_WARN("Leg movements: the recording has no leg channel; nothing analysed");
    if (context.messages != nullptr)
        context.messages->Ask({"ANALYSIS_NO_LEG_DATA_CAN_NOT_ANALYSE_LEG_EVENTS",
                               "PublicText_Error",
                               StudyMessageButtons::Ok,
                               StudyMessageIcon::Error,
                               {}});
}

} // namespace

PassOutcome PLMEventAutoAnalysis(const AnalysedRange& range, Buffer::CKXBuffer& recording, CStudyDatabase& db,
                                 const PassContext& context) {
    const LegDetectApi& api = context.detectors.leg;
    AnalysisDbScope scope(db, context);
    if (!scope.IsOpen())
        return CannotAnalyse(context, AutoPass::Leg);
    // Only the "J8 Pro" records the second leg; models other than the
    // "J8 Pro" and "J8 Elite" have no filter settings for the leg channels.
    const bool twoLegs = context.deviceModel == "J8 Pro";
    const bool ownFilters = twoLegs || context.deviceModel == "J8 Elite";
    // SetParams takes a single rate, so the first leg's row speaks for both legs; -1 when that row
    // is absent or not unique.
    const ChannelInfoRow* row = ChannelRow(context, kFirstLegChannel);
    const int rate = row != nullptr ? row->WaveSampleFrequency : -1;

    // The legs the recording has; a leg it lacks is no leg to read.
    std::vector<int> codes;
    for (const int code : {kFirstLegChannel, kSecondLegChannel})
        if ((code == kFirstLegChannel || twoLegs) &&
            recording.HasChannel(static_cast<std::uint32_t>(code)) == 1)
            codes.push_back(code);
    if (codes.empty()) {
        NoLegData(context);
        return PassOutcome::NotRun;
    }
    std::vector<Leg> legs(codes.size());
    for (std::size_t i = 0; i < codes.size(); ++i)
        legs[i].code = codes[i];
    int lead = 0;
    for (Leg& leg : legs) {
        std::string lowPass;
        std::string highPass;
        bool notch = false;
        if (ownFilters)
            GetChannelFilterInfo(context, leg.code, lowPass, highPass, notch);
        PrepareAnalysisFilter(context, rate, lowPass, highPass, notch, leg.filter);
        // An unusable plan counts as 2001 ms, just over the limit, so one leg that cannot be
        // filtered stops the pass through the same check as a lead that is too long.
        lead = std::max(lead, leg.filter.plan.usable ? leg.filter.plan.leadMs : kMaxLegLeadMs + 1);
    }
    if (lead > kMaxLegLeadMs) {
        QEL_LOG_FATAL("Prepared Data is not enough! Current prepare million Seconds:%d ms . Please check up "
                      "singals which sample frequency bigger than 100 Hz,Is it satisfied with smaller than "
                      "3/2*sample Frequency?",
                      lead);
        return CannotAnalyse(context, AutoPass::Leg);
    }
    // One pre-roll for both legs; each skips its own delay within it, so
    // the first sample out of both chains belongs to the block's start.
    for (Leg& leg : legs)
        leg.filter.plan.leadMs = lead;

    RuleLegMovementRow rule;
    db.SelectRuleLegMovement(StudyDb::Analysis, rule);
    using Owner = std::unique_ptr<LegDetector, void (*)(LegDetector*)>;
    // The deleter is the library's own DestroyObject, so the detector is released on each of the
    // returns that follow.
    Owner detector(api.CreateObject(), api.DestroyObject);
    // The detector is told the rate the samples really have: at any other
    // rate every movement would be placed and timed wrongly.
    if (!detector ||
        api.SetParams(detector.get(), context.deviceType, rate, std::atoi(rule.Sensibility.c_str()),
                      std::atoi(rule.SingleMinTime.c_str()), std::atoi(rule.SingleMaxTime.c_str()),
                      std::atoi(rule.PLMSMinNumber.c_str()), std::atoi(rule.PLMSMinTime.c_str()),
                      std::atoi(rule.PLMSMaxTime.c_str())) != 1) {
        QEL_LOG_ERROR("Leg movements: no detector (rate %d); the earlier leg events stay", rate);
        return CannotAnalyse(context, AutoPass::Leg);
    }

    // Lost time is left out of what is fed, so the detector counts in recorded time across block
    // borders. RecordedClock puts the lost time back when the results are placed.
    for (const AnalysedRange& block : RecordedBlocks(range, context.lost)) {
        // -1 means that no leg has given samples for this block yet.
        int count = -1;
        for (Leg& leg : legs) {
            bool unread = false;
            leg.read = ReadRecordedBlock(recording, leg.code, rate, leg.filter, block, context.lost,
                                         leg.block, &unread) &&
                       !leg.block.empty();
            if (unread) {
                QEL_LOG_ERROR(
                    "Leg movements: channel %d cannot be read at %d ms; the earlier leg events stay",
                    leg.code, block.start);
                return CannotRead(context, AutoPass::Leg, leg.code);
            }
            // Analyze takes one count for both legs, so the shorter one sets it: blocks of 7500
            // and 7400 samples are fed as 7400, and neither pointer is read past its end.
            if (leg.read)
                count = count < 0 ? static_cast<int>(leg.block.size())
                                  : std::min(count, static_cast<int>(leg.block.size()));
        }
        if (count < 0)
            continue; // too short to filter: nothing to feed
        // Looked up by code and not by position: when the second leg is the one present, it sits
        // at legs[0] but must still go in as the second argument.
        const auto samplesOf = [&](int code) -> const unsigned short* {
            for (const Leg& leg : legs)
                if (leg.code == code && leg.read)
                    return leg.block.data();
            return nullptr;
        };
        if (api.Analyze(detector.get(), samplesOf(kFirstLegChannel), samplesOf(kSecondLegChannel), count) !=
            1) {
            QEL_LOG_ERROR(
                "Leg movements: the detector refused the block at %d ms; the earlier leg events stay",
                block.start);
            return CannotAnalyse(context, AutoPass::Leg);
        }
    }

    // The shortest movement the detector counts (500 ms for a rule outside 100-10000 ms).
    const int minMs = std::atoi(rule.SingleMinTime.c_str());
    // Handed on to the storing step, where a movement cut short by lost time is dropped if less
    // than this is left: with 500, one cut to 400 ms goes.
    const int shortestMs = minMs >= 100 && minMs <= 10000 ? minMs : 500;
    int found = 0;
    const LegMovement* result = api.GetResult(detector.get(), &found);
    // Detector offsets count from the first sample fed, so the clock starts at the device time of
    // the first sample of the range.
    const RecordedClock clock{context.lost, FirstSampleAt(recording, range.start)};
    std::vector<DetectedEvent> events;
    for (int i = 0; result != nullptr && i < found; ++i) {
        const LegMovement& m = result[i];
        if (m.valid == 0)
            continue;
        // The detector gives start and duration in recorded ms; the clock turns both into times on
        // the recording's axis.
        DetectedEvent event = clock.Event(m.start, m.duration, LegSubtype(m.side, m.kind));
        // This takes precedence over the channel passed to ReplaceAutoEvents below.
        event.channel = m.side == 1 ? kFirstLegChannel : kSecondLegChannel;
        events.push_back(event);
    }
    // With `false`, a confirmed leg event on either leg keeps an overlapping new one out,
    // whichever leg it was found on.
    if (ReplaceAutoEvents(db, context.Recorded(shortestMs), kLegType, kFirstLegChannel, false, events,
                          [](CStudyDatabase& d) { return DeleteOldAutoEvents(kLegType, d); }) != 1) {
        QEL_LOG_ERROR("Leg movements: the events could not be stored; the earlier leg events stay");
        return NotStored(context, AutoPass::Leg);
    }
    return PassOutcome::Done;
}

} // namespace QEL::VY7::Analysis::Auto
