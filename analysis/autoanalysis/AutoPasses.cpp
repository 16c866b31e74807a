/*
 * Runs the bad data, snore and SpO2 detections over the analysed range and stores what they find
 * as events. Each pass opens the analysis database through a scope object, picks its channel, sets
 * up a detector from the function table in the context, feeds it block by block, turns its offsets
 * into stored times and hands the list to ReplaceAutoEvents. That call comes last, so a failure
 * before it leaves the earlier events in place. Snore and SpO2 stop at their first failure,
 * whereas bad data goes on with the next rule.
 */
#include "analysis/autoanalysis/AutoPasses.h"

#include "analysis/autoanalysis/internal/AnalysisDbScope.h"

#include "analysis/shell/CIStudyMessageSink.h"
#include "analysis/shell/CStudyDatabase.h"
#include "buffer/CKXBuffer.h"
#include "platform/log/CQelLog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace QEL::VY7::Analysis::Auto {

namespace {

// The DELETE in the bad data pass has this 1 written out in its SQL, so the two must change
// together.
constexpr int kBadDataType = 1;
constexpr int kSpo2Type = 4;
constexpr int kSnoreType = 6;
constexpr int kSpo2Channel = 21;
// The snore detector's shortest snore.
constexpr int kShortestSnoreMs = 300;

// The deleter is the detector table's own DestroyObject, which frees the object on every return
// path. A unique_ptr does not call its deleter for null, so a failed CreateObject needs only the
// null test.
template <typename Detector>
using DetectorOwner = std::unique_ptr<Detector, void (*)(Detector*)>;

// Without a message sink the log line is the only trace, and it holds the text key rather than the
// translated text.
void Tell(const PassContext& context, const char* textKey, const char* captionKey, StudyMessageIcon icon) {
    QEL_LOG_WARN("Automatic analysis: %s", textKey);
    if (context.messages != nullptr)
        context.messages->Ask({textKey, captionKey, StudyMessageButtons::Ok, icon, {}});
}

} // namespace

// Moves the analysed mark of one event type to one channel. Both updates share a transaction, so a
// failure between them cannot leave two channels marked: for type 6 and channel 12, row (6, 12)
// gets 1 and the other type 6 rows get 0. Each step runs only if the one before returned 1;
// otherwise the work is rolled back and the result is 0.
int SetAnalysedChannel(CStudyDatabase& db, int type, int channel) {
    int ok = db.BeginTransaction();
    if (ok == 1)
        ok =
            db.ExecuteSql("UPDATE EventTypeNumberToWaveNumberTable SET CurrentAnalysedMainWaveFlag = 1 WHERE "
                          "EventTypeNumber = ? AND WaveNameNumber = ?",
                          {type, channel});
    if (ok == 1)
        ok =
            db.ExecuteSql("UPDATE EventTypeNumberToWaveNumberTable SET CurrentAnalysedMainWaveFlag = 0 WHERE "
                          "EventTypeNumber = ? AND WaveNameNumber != ?",
                          {type, channel});
    if (ok == 1)
        return db.CommitTransaction();
    db.RollbackTransaction();
    return 0;
}

// Handles each rule on its own, with a fresh detector and its own replacement of events, so one
// bad channel does not stop the others. The outcome starts as NotRun and becomes Done only from
// there, so a failure is not hidden by a later success: stored, unreadable, stored ends as the
// CannotRead result. If several rules fail, the last failure is returned.
PassOutcome BadDataAutoAnalysis(const AnalysedRange& range, Buffer::CKXBuffer& recording, CStudyDatabase& db,
                                const PassContext& context) {
    const BadDataDetectApi& api = context.detectors.badData;
    AnalysisDbScope scope(db, context);
    std::vector<RuleBadDataRow> rules;
    if (!scope.IsOpen() || db.SelectRuleBadData(rules) != 1) {
        QEL_LOG_ERROR("Bad data: the rules cannot be read; the earlier events stay");
        return CannotAnalyse(context, AutoPass::BadData);
    }
    PassOutcome outcome = PassOutcome::NotRun;
    for (const RuleBadDataRow& rule : rules) {
        int channel = 0;
        int rate = 0;
        // A rule for a channel that is not found or not recorded is passed over without touching
        // the outcome; if that happens to every rule, the pass returns NotRun.
        if (!FindAnalysisChannelByName(context, rule.ChannelName, channel, rate) ||
            recording.HasChannel(static_cast<std::uint32_t>(channel)) != 1)
            continue;
        DetectorOwner<BadDataDetector> detector(api.CreateObject(), api.DestroyObject);
        if (!detector || api.SetThresh(detector.get(), rate, std::atoi(rule.UpperLimit.c_str()),
                                       std::atoi(rule.LowerLimit.c_str())) != 1) {
            QEL_LOG_ERROR("Bad data: no detector for channel %d (rate %d); its earlier events stay", channel,
                          rate);
            outcome = CannotAnalyse(context, AutoPass::BadData);
            continue;
        }
        // Recorded time only: the filler of a lost link or the hold of a hole
        // is no flat signal.
        std::vector<DetectedEvent> events;
        std::vector<std::uint16_t> recorded;
        bool read = true;
        // Samples are 16 bits wide, so 400 bytes a second make 200 samples. This rate serves the
        // reading, while the detector was given the one from FindAnalysisChannelByName.
        const int storedRate =
            recording.GetChannelDataBytesPerSecond(static_cast<std::uint32_t>(channel)) / 2;
        // Left as constructed, without the PreparePassFilter call that the snore pass makes.
        PassFilter unfiltered;
        for (const AnalysedRange& block : RecordedBlocks(range, context.lost)) {
            if (!ReadRecordedBlock(recording, channel, storedRate, unfiltered, block, context.lost,
                                   recorded)) {
                read = false;
                break;
            }
            // Here the offsets count from the start of the block just analysed, so each block
            // needs its own clock, and its events are copied before the next Analyze call. The
            // snore pass instead uses one clock for the whole range.
            const RecordedClock clock{context.lost, block.start};
            int found = 0;
            const BadDataEvent* result =
                api.Analyze(detector.get(), recorded.data(), static_cast<int>(recorded.size()), &found);
            for (int i = 0; result != nullptr && i < found; ++i)
                events.push_back(clock.Event(result[i].offset, result[i].duration, 1));
        }
        // Events from the blocks read so far are dropped: storing them would replace the channel's
        // earlier events with the result of only part of the range.
        if (!read) {
            QEL_LOG_ERROR("Bad data: channel %d cannot be read; its earlier events stay", channel);
            outcome = CannotRead(context, AutoPass::BadData, channel);
            continue;
        }
        // Also called when nothing was found. The deletion is limited to this channel, because the
        // other rules' channels are replaced in their own turns, and to rows whose confirmed flag
        // is 0, so confirmed events are not deleted by it.
        const int ok = ReplaceAutoEvents(
            db, context.Recorded(0), kBadDataType, channel, true, events, [channel](CStudyDatabase& d) {
                return d.ExecuteSql("DELETE FROM EventsLogTable WHERE EventsLog_EventTypeNum = 1 AND "
                                    "EventsLog_EventSubtypeNum = 1 AND EventsLog_WaveNumber = ? AND "
                                    "EventsLog_ConfirmedFlag = 0",
                                    {channel});
            });
        if (ok != 1) {
            QEL_LOG_ERROR("Bad data: the events of channel %d could not be stored", channel);
            outcome = NotStored(context, AutoPass::BadData);
        } else if (outcome == PassOutcome::NotRun) {
            outcome = PassOutcome::Done;
        }
    }
    return outcome;
}

// Analyses the one channel selected for snore events. The detector is kept across the blocks, and
// the event list is read once after the last of them, so the order of the blocks matters and a
// failed block ends the pass before anything is stored.
PassOutcome SnoreEventAutoAnalysis(const AnalysedRange& range, Buffer::CKXBuffer& recording,
                                   CStudyDatabase& db, const PassContext& context, PassResults& results) {
    const SnoreDetectApi& api = context.detectors.snore;
    AnalysisDbScope scope(db, context);
    std::vector<EventWaveSelectionRow> selection;
    if (scope.IsOpen())
        db.SelectEventWaveSelection("SELECT * FROM EventTypeNumberToWaveNumberTable WHERE EventTypeNumber = "
                                    "? AND CurrentMainWaveFlag = 1",
                                    {kSnoreType}, selection);
    // No row, several rows or a database that did not open all give -1. It is tested before the
    // cast, which would turn it into a huge channel number.
    const int channel = selection.size() == 1 ? std::atoi(selection.front().WaveNameNumber.c_str()) : -1;
    if (channel == -1 || recording.HasChannel(static_cast<std::uint32_t>(channel)) != 1) {
        Tell(context, "ANALYSIS_NO_SNORE_DATA_CAN_NOT_ANALYSIS", "MD_Dlg_MessageBox_Title_Warning",
             StudyMessageIcon::Information);
        return PassOutcome::NotRun;
    }
    const ChannelInfoRow* row = ChannelRow(context, channel);
    const int rate = row != nullptr ? row->WaveSampleFrequency : -1;
    PassFilter filter;
    PreparePassFilter(context, channel, rate, filter);
    if (!filter.plan.usable)
        return CannotAnalyse(context, AutoPass::Snore); // the read-ahead text is logged

    DetectorOwner<SnoreDetector> detector(api.CreateObject(), api.DestroyObject);
    RuleSnoreRow rule;
    db.SelectRuleSnore(StudyDb::Analysis, rule);
    if (!detector || api.SetParams(detector.get(), context.deviceType, channel, rate,
                                   std::atoi(rule.Sensibility.c_str())) != 1) {
        QEL_LOG_ERROR("Snore: no detector for channel %d (rate %d); the earlier snore events stay", channel,
                      rate);
        return CannotAnalyse(context, AutoPass::Snore);
    }
    const SnoreEvent* found = nullptr;
    int count = 0;
    std::vector<std::uint16_t> block;
    for (const AnalysedRange& b : RecordedBlocks(range, context.lost)) {
        // Must start as false for each block: a failed read that leaves it false means a block to
        // skip, and one that sets it ends the pass.
        bool unread = false;
        if (!ReadRecordedBlock(recording, channel, rate, filter, b, context.lost, block, &unread)) {
            if (!unread)
                continue; // too short to filter: nothing to feed
            QEL_LOG_ERROR("Snore: channel %d cannot be read at %d ms; the earlier snore events stay", channel,
                          b.start);
            return CannotRead(context, AutoPass::Snore, channel);
        }
        // Each call overwrites the pointer and the count, so what the loop leaves behind is the
        // answer of the last call.
        if (api.Analyze(detector.get(), block.data(), static_cast<int>(block.size()), &found, &count) != 1) {
            QEL_LOG_ERROR("Snore: the detector refused the block at %d ms; the earlier snore events stay",
                          b.start);
            return CannotAnalyse(context, AutoPass::Snore);
        }
    }
    // Offsets count from the first sample fed, which lies after range.start when the time index
    // has a hole there.
    const RecordedClock clock{context.lost, FirstSampleAt(recording, range.start)};
    std::vector<DetectedEvent> events;
    for (int i = 0; found != nullptr && i < count; ++i)
        events.push_back(clock.Event(found[i].offset, found[i].duration, 1));
    if (ReplaceAutoEvents(db, context.Recorded(kShortestSnoreMs), kSnoreType, channel, false, events,
                          [](CStudyDatabase& d) { return DeleteOldAutoEvents(kSnoreType, d); }) != 1) {
        QEL_LOG_ERROR("Snore: the events could not be stored; the earlier snore events stay");
        return NotStored(context, AutoPass::Snore);
    }
    // The channel is reported and marked only once its events are stored. A failed mark is just
    // logged, since the events are already in place, and the pass still returns Done.
    results.analysedSnoreWave = channel;
    if (SetAnalysedChannel(db, kSnoreType, channel) != 1)
        QEL_LOG_ERROR("Snore: channel %d could not be marked as analysed", channel);
    return PassOutcome::Done;
}

// Feeds the blocks in device time and puts zeros where a whole block has no stored seconds, so the
// detector's offsets keep step with the time and need no RecordedClock. The detector gathers the
// data through PutData and is asked for its result once, after the last block.
PassOutcome SpO2EventAutoAnalysis(const AnalysedRange& range, Buffer::CKXBuffer& recording,
                                  CStudyDatabase& db, const PassContext& context) {
    const Spo2DetectApi& api = context.detectors.spo2;
    AnalysisDbScope scope(db, context);
    if (!scope.IsOpen())
        return CannotAnalyse(context, AutoPass::SpO2);
    if (recording.HasChannel(kSpo2Channel) != 1) {
        QEL_LOG_INFO("SpO2: the recording has no SpO2 channel; nothing analysed");
        return PassOutcome::NotRun;
    }
    std::vector<RuleSpo2Row> rules;
    db.SelectRuleSpo2(StudyDb::Analysis, rules);
    // Anything but exactly one rule row falls back to the defaults of RuleSpo2Row. The two
    // durations are in seconds and go to the detector in ms, 10 becoming 10000.
    const RuleSpo2Row rule = rules.size() == 1 ? rules.front() : RuleSpo2Row{};
    const ChannelInfoRow* row = ChannelRow(context, kSpo2Channel);
    const int rate = row != nullptr ? row->WaveSampleFrequency : -1;
    DetectorOwner<Spo2Detector> detector(api.CreateObject(), api.DestroyObject);
    if (!detector || api.SetParams(detector.get(), rate, rule.ODPercent, rule.MaxODSecond * 1000,
                                   rule.MinODSecond * 1000) != 1) {
        QEL_LOG_ERROR("SpO2: no detector (rate %d); the earlier desaturations stay", rate);
        return CannotAnalyse(context, AutoPass::SpO2);
    }
    for (const AnalysedRange& b : RawBlocks(range)) {
        int count = 0;
        std::vector<std::uint16_t> placed;
        const std::uint16_t* samples =
            ReadByTimeIndex(recording, kSpo2Channel, b.start, b.end, count, placed);
        // An empty read counts as a hole only if the index has no stored second in the block;
        // otherwise it is a read failure and ends the pass below. The filler must have the length
        // the block would have had: 30000 ms at 20 bytes a second give 30 * 10 = 300 zeros, and a
        // shorter one would move all later events forward in time.
        if ((samples == nullptr || count <= 0) && StoredSeconds(recording, b.start, b.end) == 0) {
            // A block in a hole of the index: no value there, as in lost seconds.
            placed.assign(
                static_cast<std::size_t>((b.end - b.start) / 1000) *
                    static_cast<std::size_t>(recording.GetChannelDataBytesPerSecond(kSpo2Channel) / 2),
                0);
            samples = placed.data();
            count = static_cast<int>(placed.size());
        }
        if (samples == nullptr || count <= 0) {
            QEL_LOG_ERROR("SpO2: channel 21 cannot be read at %d ms; the earlier desaturations stay",
                          b.start);
            return CannotRead(context, AutoPass::SpO2, kSpo2Channel);
        }
        if (api.PutData(detector.get(), samples, count) != 1) {
            QEL_LOG_ERROR("SpO2: the detector refused the block at %d ms; the earlier desaturations stay",
                          b.start);
            return CannotAnalyse(context, AutoPass::SpO2);
        }
    }
    const Spo2Result* result = api.GetResult(detector.get());
    if (result == nullptr) {
        QEL_LOG_ERROR("SpO2: the detector gave no result; the earlier desaturations stay");
        return CannotAnalyse(context, AutoPass::SpO2);
    }
    // With the first sample at 62000, an offset of 12000 is stored as 62000 - 2000 + 12000 =
    // 72000, which lies in epoch 3.
    const int first = FirstSampleAt(recording, range.start);
    std::vector<DetectedEvent> events;
    for (int i = 0; result->events != nullptr && i < result->count; ++i) {
        const Spo2Event& e = result->events[i];
        char detail[32];
        // Gives the initial, lowest and last values as one text, such as "96|88|95".
        std::snprintf(detail, sizeof detail, "%d|%d|%d", e.initial, e.lowest, e.last);
        events.push_back({StoredStartTime(first, e.offset), e.duration, 1, detail});
    }
    // A negative minimum duration counts as 0 here, though the detector was given the setting
    // unchanged.
    if (ReplaceAutoEvents(db, context.Recorded(std::max(0, rule.MinODSecond) * 1000), kSpo2Type, kSpo2Channel,
                          false, events,
                          [](CStudyDatabase& d) { return DeleteOldAutoEvents(kSpo2Type, d); }) != 1) {
        QEL_LOG_ERROR("SpO2: the desaturations could not be stored; the earlier ones stay");
        return NotStored(context, AutoPass::SpO2);
    }
    return PassOutcome::Done;
}

} // namespace QEL::VY7::Analysis::Auto
