/*
 * Finds K-complexes, spindles and arousals in the selected EEG channel and stores them as
 * automatic events. Each pass picks its channel, prepares the read filter, gives a new detector
 * its FIR coefficients and lets FeedPieces hand it the recording in 30-s pieces. The detector's
 * answers are then moved onto the event clock, sifted by the stored sleep stages and written in
 * place of the earlier automatic events. K-complexes and spindles share one template steered by a
 * WavePass, while arousals have their own pass because the chin EMG is fed alongside. Staging must
 * therefore be in the database before these passes run.
 */
#include "analysis/autoanalysis/EegEventPasses.h"

#include "analysis/autoanalysis/AutoPasses.h"
#include "analysis/autoanalysis/EegPassSupport.h"

#include "buffer/CKXBuffer.h"
#include "detection/arousal/ArousalStages.h"
#include "signalprep/CDcRestorer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace QEL::VY7::Analysis::Auto {

namespace {

constexpr int kArousalType = 3;
constexpr int kWaveType = 10;
constexpr int kTaps = 255;
constexpr int kDesignRate = 250;
// At 200 samples per second a piece is 6000 samples.
constexpr int kPieceSeconds = 30;
constexpr int kRemStage = 4;
// Distance before an arousal at which sleep is looked up as well, after the AASM rule of at least
// 10 s of stable sleep before an arousal.
constexpr int kStableSleepMs = 10000;
// The chin EMG channels, the first one with a rate is read.
constexpr int kChinChannels[] = {3083, 5912};
// The shortest K-complex or spindle, and the shortest arousal (AASM).
constexpr int kShortestWaveMs = 500;
constexpr int kShortestArousalMs = 3000;

// What sets the K-complex pass apart from the spindle pass. `low` and `high` go to DesignFir as
// they are, so they must already be fractions of half the design rate.
struct WavePass {
    int subtype;
    AutoPass pass;
    const char* missingKey;
    const char* name;
    double low;
    double high;
    // Kept in epochs scored R too. A K-complex is a wave of NREM sleep (the
    // AASM scores an epoch that holds one N2): in R the frontal EEG's eye
    // movements, a sharp swing and a slower one back, only look like one.
    bool inRem;
};

// Half of kDesignRate is 125, so the band 0.004 to 0.016 is 0.5 to 2 Hz.
constexpr WavePass kKComplex{
    1,    AutoPass::JudgeK, "ANALYSIS_NO_EEG_DATA_CAN_NOT_ANALYSE_LEG_JUDGE_K", "K-complexes", 0.004, 0.016,
    false};
// The upper edge 0.28 x 125 is 35 Hz; the lower one is 0.5 Hz as for K-complexes.
constexpr WavePass kSpindle{
    2, AutoPass::Spindle, "ANALYSIS_NO_EEG_DATA_CAN_NOT_ANALYSE_SPINDLE", "Spindles", 0.004, 0.28, true};

// Feeds the range block by block in whole 30-s pieces, the EEG as the
// recorder sent it (a recording's DC removal undone) in steps of one
// microvolt; a rest shorter than 30 s is not fed. After each block
// `afterBlock(block, pieces fed)`, which returns false to stop (having told
// why). Failed (told) when a block cannot be read or the detector refuses a piece.
template <typename Feed, typename AfterBlock>
PassOutcome FeedPieces(const AnalysedRange& range, Buffer::CKXBuffer& recording, int channel, int rate,
                       PassFilter& filter, const PassContext& context, AutoPass pass, Feed feed,
                       AfterBlock afterBlock) {
    std::vector<std::uint16_t> block;
    const int piece = kPieceSeconds * rate;
    const double microvolts = MicrovoltsPerStep(context, channel);
    const std::unique_ptr<SignalPrep::CDcRestorer> restorer = DcRestorer(recording, channel);
    // Each block is read, filtered and fed before the next, so only one block of samples is held
    // at a time.
    for (const AnalysedRange& b : RecordedBlocks(range, context.lost)) {
        bool unread = false;
        // False has two meanings that `unread` separates: a channel that could not be read ends
        // the pass, while a block too short for the filter is passed over without calling
        // `afterBlock`.
        if (!ReadRecordedBlock(recording, channel, rate, filter, b, context.lost, block, &unread, 0,
                               restorer.get())) {
            if (!unread)
                continue; // too short to filter: nothing to feed
            QEL_LOG_ERROR("%s: channel %d cannot be read at %d ms", PassName(pass), channel, b.start);
            return CannotRead(context, pass, channel);
        }
        // Scaled in place before any piece is cut, so the detector gets the same unit whatever
        // step size the channel is stored in.
        SignalPrep::ScaleStoredSteps(microvolts, block);
        // Both divisions round down: 19000 samples at 200 per second are 95 s, hence 3 pieces, and
        // the last 5 s are left.
        const int pieces = (static_cast<int>(block.size()) / rate) / kPieceSeconds;
        // The offset is computed in size_t, so a long block cannot overflow an int.
        for (int k = 0; k < pieces; ++k)
            if (feed(block.data() + static_cast<std::size_t>(piece) * k, piece) != 1) {
                QEL_LOG_ERROR("Automatic analysis: the detector refused a piece of channel %d", channel);
                return CannotAnalyse(context, pass);
            }
        // Also called when the block gave no whole piece, so the callback has to cope with 0.
        if (!afterBlock(b, pieces))
            return PassOutcome::Failed;
    }
    return PassOutcome::Done;
}

// The channel a pass has chosen, recorded: -1 (after the message) when the
// recording has no such channel.
int RecordedChoice(Buffer::CKXBuffer& recording, const PassContext& context, int channel,
                   const char* missingKey) {
    // The sign test comes first because -1 cast to unsigned would be asked for as channel
    // 4294967295.
    if (channel >= 0 && recording.HasChannel(static_cast<std::uint32_t>(channel)) == 1)
        return channel;
    EegPass::ShowError(context, missingKey);
    return -1;
}

// The chin EMG beside the arousal channel, fed piece for piece with it.
class ChinFeed {
public:
    // Keeps references to the context and the API table and a plain pointer to the detector, so
    // all three must outlive this object; it does not destroy the detector.
    ChinFeed(Buffer::CKXBuffer& recording, const PassContext& context, const ArousalApi& api,
             ArousalDetector* detector)
        : m_context(context), m_api(api), m_detector(detector) {
        // The test for -1 makes the first match win: a later candidate is skipped once a channel
        // with a stored rate and recorded data is found.
        for (int c : kChinChannels)
            if (m_channel == -1 && EegPass::StoredRate(context, c) > 0 &&
                recording.HasChannel(static_cast<std::uint32_t>(c)) == 1) {
                m_channel = c;
                m_rate = EegPass::StoredRate(context, c);
            }
        // A channel of -1 is the one sign for "no chin": Feed then returns true at once and the
        // arousal pass goes on with the EEG alone.
        if (m_channel == -1 || api.GoAnalyzeChin == nullptr) {
            m_channel = -1;
            return;
        }
        PreparePassFilter(context, m_channel, m_rate, m_filter);
        // A chin that cannot be filtered is dropped without failing the pass, unlike an EEG
        // channel in the same state.
        if (!m_filter.plan.usable)
            m_channel = -1;
    }
    // The block's first `pieces` pieces, its lost seconds left out as the
    // EEG's are. A chin the recording has that cannot be read fails the pass
    // (told); a chin the detector refuses is fed no more.
    bool Feed(Buffer::CKXBuffer& recording, const AnalysedRange& block, int pieces) {
        if (m_channel == -1 || pieces == 0)
            return true;
        // The chin has its own rate, so its pieces differ in samples from the EEG's but cover the
        // same 30 s.
        const std::size_t piece = static_cast<std::size_t>(kPieceSeconds) * m_rate;
        bool unread = false;
        // The size is looked at only after a good read. The EEG has already given `pieces` whole
        // pieces for this block, so a chin with fewer counts as unreadable; going on would read
        // past the end of `m_block`. Three pieces at 100 samples per second need 9000 samples.
        if (!ReadRecordedBlock(recording, m_channel, m_rate, m_filter, block, m_context.lost, m_block,
                               &unread) ||
            m_block.size() / piece < static_cast<std::size_t>(pieces)) {
            QEL_LOG_ERROR("Arousal: chin EMG channel %d cannot be read at %d ms", m_channel, block.start);
            // The returned outcome is not needed: false makes FeedPieces return Failed itself.
            CannotRead(m_context, AutoPass::Arousal, m_channel);
            return false;
        }
        bool fed = true;
        // Stops at the first refused piece; the pieces before it have already reached the
        // detector.
        for (int k = 0; fed && k < pieces; ++k)
            fed = m_api.GoAnalyzeChin(m_detector, m_block.data() + piece * k, static_cast<int>(piece)) == 1;
        if (!fed) {
            QEL_LOG_WARN(
                "Arousal: the detector refused chin EMG channel %d at %d ms; later arousals in REM are "
                "scored on the EEG alone",
                m_channel, block.start);
            // Ends the chin for all later blocks, while the true below lets the EEG go on.
            m_channel = -1;
        }
        return true;
    }

private:
    const PassContext& m_context;
    const ArousalApi& m_api;
    ArousalDetector* m_detector;
    int m_channel = -1;
    int m_rate = 0;
    PassFilter m_filter;
    std::vector<std::uint16_t> m_block;
};

// Runs one WavePass from channel choice to stored events. Nothing is written until the whole range
// has been fed, so each earlier return leaves the old events in place. A missing channel is
// NotRun, whereas a channel without a rate, an unusable filter or a refusing detector is a
// failure. `analysedWave` is set only once the events are stored.
template <typename Detector, typename Event>
PassOutcome WaveAutoAnalysis(const AnalysedRange& range, Buffer::CKXBuffer& recording, CStudyDatabase& db,
                             const PassContext& context, const WaveDetectApi<Detector, Event>& api,
                             const WavePass& pass, int& analysedWave) {
    if (!EegPass::Bound(api, pass.name) || api.SetThresh == nullptr ||
        context.detectors.eeg.DesignFir == nullptr)
        return CannotAnalyse(context, pass.pass);
    AnalysisDbScope scope(db, context);
    std::vector<std::string> selected;
    if (scope.IsOpen())
        db.SelectIntColumnAsStrings("SELECT WaveNameNumber FROM CharacteristicWaveToWaveNumber WHERE "
                                    "EventTypeSubNumber = ? AND CurrentMainWaveFlag = 1",
                                    {pass.subtype}, selected);
    // As the selection table is read elsewhere: the last flagged row decides.
    const int channel = RecordedChoice(
        recording, context, selected.empty() ? -1 : std::atoi(selected.back().c_str()), pass.missingKey);
    if (channel == -1)
        return PassOutcome::NotRun;
    const int rate = EegPass::StoredRate(context, channel);
    // FeedPieces divides by the rate, so it must be positive from here on.
    if (rate <= 0) {
        QEL_LOG_ERROR("%s: channel %d has no one row in the channel table", pass.name, channel);
        return CannotAnalyse(context, pass.pass);
    }
    PassFilter filter;
    PreparePassFilter(context, channel, rate, filter);
    if (!filter.plan.usable)
        return CannotAnalyse(context, pass.pass); // the read-ahead text is logged

    // The owner gets the library's DestroyObject with the pointer, so the many returns below need
    // no clean-up of their own.
    EegPass::Owner<Detector> detector(api.CreateObject(), api.DestroyObject);
    std::array<double, kTaps> coefficients{};
    // The detector is tested first, and the coefficients must be designed before SetThresh hands
    // them over.
    if (!detector ||
        context.detectors.eeg.DesignFir(pass.low, pass.high, kTaps, coefficients.data(), 0) != 1 ||
        api.SetThresh(detector.get(), kDesignRate, coefficients.data(), kTaps) != 1) {
        QEL_LOG_ERROR("%s: no detector for channel %d; the earlier ones stay", pass.name, channel);
        return CannotAnalyse(context, pass.pass);
    }
    const PassOutcome fed = FeedPieces(
        range, recording, channel, rate, filter, context, pass.pass,
        [&](const std::uint16_t* samples, int count) {
            return api.GoAnalyze(detector.get(), samples, count);
        },
        [](const AnalysedRange&, int) { return true; });
    if (fed != PassOutcome::Done)
        return fed;
    int count = 0;
    const Event* found = api.GetResult(detector.get(), &count);
    // The detector counts time over the samples it was fed; the clock uses the lost time and the
    // first sample of the range to turn that into event times.
    const RecordedClock clock{context.lost, FirstSampleAt(recording, range.start)};
    const EegPass::EpochStages stages(db);
    std::vector<DetectedEvent> events;
    for (int i = 0; found != nullptr && i < count; ++i) {
        const DetectedEvent event = clock.Event(found[i].offset, found[i].duration, pass.subtype);
        // Only the start decides: a K-complex that begins in N2 and runs into an epoch scored R is
        // kept, one that begins in R is dropped.
        if (stages.InScoredSleep(event.startTime) &&
            (pass.inRem || stages.Stage(event.startTime) != kRemStage))
            events.push_back(event);
    }
    const int subtype = pass.subtype;
    // Both waves are stored as type 10, so the deletion is narrowed to the sub-type; otherwise the
    // spindle pass would remove the K-complexes. Events with the confirmed flag set are not
    // matched by it.
    if (ReplaceAutoEvents(db, context.Recorded(kShortestWaveMs), kWaveType, channel, false, events,
                          [subtype](CStudyDatabase& d) {
                              return d.ExecuteSql(
                                  "DELETE FROM EventsLogTable WHERE EventsLog_EventTypeNum = 10 AND "
                                  "EventsLog_EventSubtypeNum = ? AND EventsLog_ConfirmedFlag = 0",
                                  {subtype});
                          }) != 1) {
        QEL_LOG_ERROR("%s: the events could not be stored; the earlier ones stay", pass.name);
        return NotStored(context, pass.pass);
    }
    analysedWave = channel;
    // Clearing the old mark and setting the new one belong in one transaction, so a failure
    // between them cannot leave the sub-type without its mark.
    int ok = db.BeginTransaction();
    if (ok == 1)
        ok = db.ExecuteSql("UPDATE CharacteristicWaveToWaveNumber SET CurrentAnalysedMainWaveFlag = 0 WHERE "
                           "EventTypeSubNumber = ?",
                           {subtype});
    if (ok == 1)
        ok = db.ExecuteSql("UPDATE CharacteristicWaveToWaveNumber SET CurrentAnalysedMainWaveFlag = 1 WHERE "
                           "EventTypeSubNumber = ? AND WaveNameNumber = ?",
                           {subtype, channel});
    if (ok == 1)
        ok = db.CommitTransaction();
    else
        db.RollbackTransaction();
    // Only logged, and the pass is still Done, because the events themselves were committed
    // before.
    if (ok != 1)
        QEL_LOG_ERROR("%s: channel %d could not be marked as analysed", pass.name, channel);
    return PassOutcome::Done;
}

} // namespace

// The API table and the WavePass must belong together: the table fixes the detector and event
// types of the template, the WavePass the sub-type they are stored under.
PassOutcome JudgeKAutoAnalysis(const AnalysedRange& range, Buffer::CKXBuffer& recording, CStudyDatabase& db,
                               const PassContext& context, PassResults& results) {
    return WaveAutoAnalysis(range, recording, db, context, context.detectors.eeg.kComplex, kKComplex,
                            results.analysedKComplexWave);
}

PassOutcome JudgeSpindleAutoAnalysis(const AnalysedRange& range, Buffer::CKXBuffer& recording,
                                     CStudyDatabase& db, const PassContext& context, PassResults& results) {
    return WaveAutoAnalysis(range, recording, db, context, context.detectors.eeg.spindle, kSpindle,
                            results.analysedSpindleWave);
}

// Follows the same path as WaveAutoAnalysis, with three differences: the filter is designed for
// the channel's own rate, the chin EMG is fed after each EEG block, and the stage 10 s before an
// arousal also counts. The old arousals are replaced only after the full range has been analysed.
PassOutcome ArousalAutoAnalysis(const AnalysedRange& range, Buffer::CKXBuffer& recording, CStudyDatabase& db,
                                const PassContext& context, PassResults& results) {
    const ArousalApi& api = context.detectors.eeg.arousal;
    if (!EegPass::Bound(api, "Arousal") || api.SetThresh == nullptr ||
        context.detectors.eeg.DesignFir == nullptr)
        return CannotAnalyse(context, AutoPass::Arousal);
    AnalysisDbScope scope(db, context);
    std::vector<EventWaveSelectionRow> selection;
    if (scope.IsOpen())
        db.SelectEventWaveSelection("SELECT * FROM EventTypeNumberToWaveNumberTable WHERE EventTypeNumber = "
                                    "? AND CurrentMainWaveFlag = 1",
                                    {kArousalType}, selection);
    // Exactly one flagged row is needed here: two or none give -1 and the message, while the wave
    // passes take the last of several.
    const int channel = RecordedChoice(
        recording, context, selection.size() == 1 ? std::atoi(selection.front().WaveNameNumber.c_str()) : -1,
        "ANALYSIS_NO_EEG_DATA_CAN_NOT_ANALYSE_AROUSAL");
    if (channel == -1)
        return PassOutcome::NotRun;
    const int rate = EegPass::StoredRate(context, channel);
    // A channel without its one row has no rate to divide by or design for.
    if (rate <= 0) {
        QEL_LOG_ERROR("Arousal: channel %d has no one row in the channel table", channel);
        return CannotAnalyse(context, AutoPass::Arousal);
    }
    PassFilter filter;
    PreparePassFilter(context, channel, rate, filter);
    if (!filter.plan.usable)
        return CannotAnalyse(context, AutoPass::Arousal); // the read-ahead text is logged

    EegPass::Owner<ArousalDetector> detector(api.CreateObject(), api.DestroyObject);
    std::array<double, kTaps> coefficients{};
    // The band edges are given as fractions of this: at 200 samples per second 16 and 35 Hz become
    // 0.16 and 0.35.
    const int halfRate = rate / 2;
    if (!detector ||
        context.detectors.eeg.DesignFir(16.0 / halfRate, 35.0 / halfRate, kTaps, coefficients.data(), 2) !=
            1 ||
        api.SetThresh(detector.get(), rate, coefficients.data(), kTaps) != 1) {
        QEL_LOG_ERROR("Arousal: no detector for channel %d (rate %d); the earlier arousals stay", channel,
                      rate);
        return CannotAnalyse(context, AutoPass::Arousal);
    }
    // Declared after the detector it points to, so it is gone before the detector is destroyed.
    ChinFeed chin(recording, context, api, detector.get());
    // For each block the EEG pieces go in first and then the same number of chin pieces, so both
    // signals stay aligned in the detector.
    const PassOutcome fed = FeedPieces(
        range, recording, channel, rate, filter, context, AutoPass::Arousal,
        [&](const std::uint16_t* samples, int count) {
            return api.GoAnalyze(detector.get(), samples, count);
        },
        [&](const AnalysedRange& block, int pieces) { return chin.Feed(recording, block, pieces); });
    if (fed != PassOutcome::Done)
        return fed;
    int count = 0;
    const ArousalEvent* found = api.GetResult(detector.get(), &count);
    const RecordedClock clock{context.lost, FirstSampleAt(recording, range.start)};
    const EegPass::EpochStages stages(db);
    std::vector<DetectedEvent> events;
    int remOnEegAlone = 0;
    for (int i = 0; found != nullptr && i < count; ++i) {
        // The library answers in whole seconds and the clock takes milliseconds: a start of 125
        // becomes 125000. The last argument is the event sub-type.
        const DetectedEvent event = clock.Event(found[i].start * 1000, found[i].duration * 1000, 1);
        const bool rem = stages.Stage(event.startTime) == kRemStage;
        // An arousal must start in scored sleep, and KeptByStages also learns whether the sleep 10
        // s earlier was scored: for one at 125000 ms that is the stage at 115000 ms.
        if (!stages.InScoredSleep(event.startTime) ||
            !QEL::Arousal::KeptByStages(found[i], stages.InScoredSleep(event.startTime - kStableSleepMs),
                                        rem))
            continue;
        // The conditional covers the whole `&&`, so 1 is added only for an arousal in REM whose
        // chinRise is -1. Counted after the sifting, so the warning speaks of stored candidates
        // only.
        remOnEegAlone += rem && found[i].chinRise == -1 ? 1 : 0;
        events.push_back(event);
    }
    if (remOnEegAlone > 0)
        QEL_LOG_WARN("Arousal: %d arousals in REM scored on the EEG alone (no chin EMG)", remOnEegAlone);
    // An empty list is stored too: a run that finds nothing still goes through the replacement of
    // the earlier automatic arousals.
    if (ReplaceAutoEvents(db, context.Recorded(kShortestArousalMs), kArousalType, channel, false, events,
                          [](CStudyDatabase& d) { return DeleteOldAutoEvents(kArousalType, d); }) != 1) {
        QEL_LOG_ERROR("Arousal: the arousals could not be stored; the earlier ones stay");
        return NotStored(context, AutoPass::Arousal);
    }
    results.analysedArousalWave = channel;
    // As with the waves, a failed mark is logged but does not undo the stored arousals or the
    // outcome.
    if (SetAnalysedChannel(db, kArousalType, channel) != 1)
        QEL_LOG_ERROR("Arousal: channel %d could not be marked as analysed", channel);
    return PassOutcome::Done;
}

} // namespace QEL::VY7::Analysis::Auto
