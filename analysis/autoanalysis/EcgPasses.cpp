/*
 * Runs the ECG group of passes on one detector: R waves first, then ECG events, HRV, PTT and ST as
 * asked. The detector pulls its samples through EcgDataSupplyCallback, which reads the recording,
 * filters it and converts its rate as set up by the R-wave pass. The waves and beats outside lost
 * time stay in EcgRunState, which the later passes share, so none of them runs unless the R-wave
 * pass succeeded. The R waves are replaced in one transaction after detection, so a failed run
 * keeps the earlier ones.
 */
#include "analysis/autoanalysis/EcgPasses.h"

#include "analysis/autoanalysis/AutoPasses.h"
#include "analysis/autoanalysis/EcgSubPasses.h"
#include "analysis/autoanalysis/internal/AnalysisDbScope.h"

#include "analysis/shell/CIStudyMessageSink.h"
#include "analysis/shell/CStudyDatabase.h"
#include "buffer/CKXBuffer.h"
#include "detection/analysiscore/CRateConverter.h"
#include "platform/log/CQelLog.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

namespace QEL::VY7::Analysis::Auto {

namespace {

constexpr int kEcgType = 7;
// Longest filter lead the R-wave pass accepts; a plan that needs more is refused.
constexpr int kMaxEcgLeadMs = 2000;

// The key serves as both log detail and message text. Without a message sink the log line is the
// only notice.
void NoEcg(const PassContext& context, const char* key) {
    QEL_LOG_ERROR("ECG: no single ECG channel selected (%s)", key);
    if (context.messages != nullptr)
        context.messages->Ask(
            {key, "PublicText_Error", StudyMessageButtons::Ok, StudyMessageIcon::Error, {}});
}

// The user learns which channel gave nothing, not only the log.
void EcgRefused(const PassContext& context, int channel, const ChannelInfoRow* row) {
    QEL_LOG_ERROR("ECG: the R waves of channel %d could not be detected", channel);
    // Without a channel row neither name nor rate is known, so the bare number is shown. A row
    // named ECG sampled at 500 Hz gives "ECG (500 Hz)".
    const std::string name = row != nullptr
                                 ? row->WaveName + " (" + std::to_string(row->WaveSampleFrequency) + " Hz)"
                                 : std::to_string(channel);
    if (context.messages != nullptr)
        context.messages->Ask({"ANALYSIS_ECG_CHANNEL_CAN_NOT_BE_ANALYSED", "PublicText_Error",
                               StudyMessageButtons::Ok, StudyMessageIcon::Error, name});
}

// A faster ECG is brought down to the highest rate the detector takes.
int EcgDetectorRate(int rateHz) {
    return std::min(rateHz, static_cast<int>(ECGDETECT_HIGHEST_RATE));
}

// Saturates instead of wrapping: 40000 becomes 32767, where a plain cast would give -25536.
std::int16_t Clamp16(long long value) {
    return static_cast<std::int16_t>(std::clamp<long long>(value, -32768LL, 32767LL));
}

// The answer of `count` samples from `from` on, the tail past what was read
// repeating the last sample.
const std::uint16_t* Answer(EcgDataSupplyContext& c, const std::uint16_t* data, int available, int from,
                            int count) {
    // Past these checks at least one sample is copied, so back() has a value to repeat. With 1000
    // available, from 900 and count 200, 100 samples are copied and the last one is repeated 100
    // times.
    if (data == nullptr || count <= 0 || from < 0 || from >= available)
        return nullptr;
    c.samples.assign(data + from, data + std::min(available, from + count));
    c.samples.resize(static_cast<std::size_t>(count), c.samples.back());
    // The pointer leads into the context's own vector and holds only until the next answer refills
    // it.
    return c.samples.data();
}

// Where an input sample comes out of the chain: SignalPrep's filter centres
// output m of a stage on input m + 2 x (taps / 2), a sample before the taps
// that the read-ahead arithmetic counts when the taps are odd. Handing the
// ECG over at that centre keeps R peaks (and with them every PTT) from
// lying one sample late per stage.
int CentredDelay(const View::ChainPlan& plan) {
    // Integer division drops the odd sample of each stage separately: delays of 101 and 51 give
    // 100 + 50 = 150.
    return plan.notchDelay / 2 * 2 + plan.bandDelay / 2 * 2;
}

} // namespace

// Answers the detector's requests: kind 1 is the ECG channel, kind 2 the pulse channel, anything
// else gets null. timeMs counts from the context's start, not from the start of the recording.
// Null stands for a gap as well as a failed read; only when the index does hold seconds in the
// window is unreadChannel set, which lets the R-wave pass tell the two apart after detection.
const std::uint16_t* EcgDataSupplyCallback(void* context, int kind, int timeMs, int lengthMs) {
    auto* c = static_cast<EcgDataSupplyContext*>(context);
    if (c == nullptr || c->recording == nullptr || timeMs < 0 || lengthMs <= 0)
        return nullptr;
    // Reading starts on a whole second: 12345 ms gives 12000, and the other 345 ms are skipped
    // later as samples.
    const long long s = timeMs / 1000 * 1000LL;
    if (kind == 1) {
        if (c->rate <= 0 || c->filter == nullptr)
            return nullptr;
        // Starts early by the lead the filter needs; the indexes computed below step over it
        // again.
        const long long from = c->start + s - c->preRoll;
        // The end is rounded up to a whole second and capped at the end of the range. For timeMs
        // 12345 and lengthMs 2000, (345 + 2000 + 999) / 1000 * 1000 is 3000, so reading stops
        // 15000 ms after start.
        const long long to =
            std::min<long long>(c->start + s + (timeMs - s + lengthMs + 999) / 1000 * 1000, c->end);
        if (to <= c->start + s)
            return nullptr;
        int count = 0;
        const std::uint16_t* raw =
            ReadByTimeIndex(*c->recording, static_cast<std::uint32_t>(c->channel), static_cast<int>(from),
                            static_cast<int>(to), count, c->placed);
        if (raw == nullptr || count <= 0) {
            // A window of no stored second (a hole in the index) is a gap.
            if (StoredSeconds(*c->recording, static_cast<int>(from), static_cast<int>(to)) > 0)
                c->unreadChannel = c->channel;
            return nullptr;
        }
        const std::uint16_t* data = raw;
        int available = count;
        // With both stages off the handler is bypassed and the raw samples go on unchanged.
        if (c->filter->m_notchOn != 0 || c->filter->m_bandOn != 0) {
            int filtered = 0;
            if (c->filter->Handle(raw, count, filtered) != 1 || filtered <= 0)
                return nullptr;
            data = c->filter->GetOutput();
            available = filtered;
        }
        // The length is counted at the rate the detector was told, not the channel's: 2000 ms at
        // 500 Hz is 1000 samples, whatever the recording rate.
        const int answerRate = c->converter != nullptr ? c->detectorRate : c->rate;
        const int asked = static_cast<int>(static_cast<long long>(lengthMs) * answerRate / 1000);
        if (c->converter != nullptr) {
            // Converted from the whole second on (its own time exactly, at
            // any ratio), then from the asked time; the tail past what was
            // read repeats the last sample.
            const int second = c->preRoll / 1000 * c->rate - c->delay;
            // Applied after conversion and therefore counted at the detector rate: 345 ms at 500
            // Hz skips 172 samples.
            const auto skip = static_cast<std::size_t>((timeMs - s) * c->detectorRate / 1000);
            // Filter output m belongs to input m + delay, so the delay is taken off the lead. A
            // 2000 ms lead at 1000 Hz with a delay of 150 gives 2000 - 150 = 1850; a delay longer
            // than the lead would give a negative index, and null is returned.
            if (second < 0 || second >= available || asked <= 0)
                return nullptr;
            c->converter->Run(data + second, static_cast<std::size_t>(available - second), c->samples);
            if (skip >= c->samples.size())
                return nullptr;
            // skip is below the size here, so at least one sample remains for back() on the next
            // step.
            c->samples.erase(c->samples.begin(), c->samples.begin() + static_cast<std::ptrdiff_t>(skip));
            c->samples.resize(static_cast<std::size_t>(asked), c->samples.back());
            return c->samples.data();
        }
        // Without conversion the skip and the lead make one index. At 500 Hz, 345 ms past the
        // second, a 2000 ms lead and a delay of 50 give 172 + 1000 - 50 = 1122.
        const int advance =
            static_cast<int>((timeMs - s) * c->rate / 1000) + c->preRoll / 1000 * c->rate - c->delay;
        return Answer(*c, data, available, advance, asked);
    }
    if (kind == 2) {
        if (c->pulseRate <= 0)
            return nullptr;
        const long long to = std::min<long long>(c->start + s + lengthMs, c->end);
        int count = 0;
        const std::uint16_t* raw =
            ReadByTimeIndex(*c->recording, kPulseChannel, static_cast<int>(c->start + s),
                            static_cast<int>(to), count, c->placed);
        // Only the note is made here; Answer() itself returns null when there are no samples.
        if ((raw == nullptr || count <= 0) &&
            StoredSeconds(*c->recording, static_cast<int>(c->start + s), static_cast<int>(to)) > 0)
            c->unreadChannel = kPulseChannel;
        // The pulse is read without lead and not filtered, so only the milliseconds past the whole
        // second are skipped.
        const int advance = static_cast<int>((timeMs - s) * c->pulseRate / 1000);
        return Answer(*c, raw, count, advance,
                      static_cast<int>(static_cast<long long>(lengthMs) * c->pulseRate / 1000));
    }
    return nullptr;
}

// Translates the detector's arrhythmia codes into the subtypes stored with the events: 4 becomes 2
// and 5 becomes 1, for example. A code not listed is passed on unchanged.
int EcgEventSubtype(int code) {
    switch (code) {
        case 4:
            return 2;
        case 5:
            return 1;
        case 6:
            return 7;
        case 7:
            return 5;
        case 8:
            return 6;
        default:
            return code;
    }
}

// Exactly one wave must be marked as current for the ECG; none or several both give -1. The number
// is stored as text, and atoi turns text that does not start with a number into 0.
int SelectedEcgChannel(CStudyDatabase& db) {
    std::vector<EventWaveSelectionRow> selection;
    db.SelectEventWaveSelection(
        "SELECT * FROM EventTypeNumberToWaveNumberTable WHERE EventTypeNumber = ? AND "
        "CurrentMainWaveFlag = 1",
        {kEcgType}, selection);
    return selection.size() == 1 ? std::atoi(selection.front().WaveNameNumber.c_str()) : -1;
}

// Copies the waves and beats that lie outside lost time. Positions are milliseconds from the first
// sample and are moved to device time before the check. Both output lists are emptied first, so
// null input gives empty lists.
void KeepRecordedBeats(const Buffer::CLostTime& lost, int firstSampleDeviceMs, const EcgRWave* rWaves,
                       int rWaveCount, const EcgBeatInfo* beats, int beatCount,
                       std::vector<EcgRWave>& keptRWaves, std::vector<EcgBeatInfo>& keptBeats) {
    keptRWaves.clear();
    keptBeats.clear();
    long long lastKept = -1;
    bool leftOut = false;
    for (int i = 0; rWaves != nullptr && i < rWaveCount; ++i) {
        const long long at = static_cast<long long>(firstSampleDeviceMs) + rWaves[i].position;
        if (lost.Contains(at)) {
            leftOut = true;
            continue;
        }
        EcgRWave wave = rWaves[i];
        // An interval that reaches across lost time is no heartbeat interval, so it is set to 0.
        // With waves at 1000, 1800 and 2600 and 1700 to 1900 lost, 1800 is dropped and 2600 kept
        // with rr 0; a next wave at 3400 keeps its rr. leftOut also covers waves dropped before
        // the first kept one, while lastKept is still -1.
        if (leftOut || (lastKept >= 0 && lost.Within(lastKept, at) > 0))
            wave.rr = 0;
        leftOut = false;
        keptRWaves.push_back(wave);
        lastKept = at;
    }
    // Beats are checked by their own positions, so this list need not match the R waves in length.
    for (int i = 0; beats != nullptr && i < beatCount; ++i)
        if (!lost.Contains(static_cast<long long>(firstSampleDeviceMs) + beats[i].position))
            keptBeats.push_back(beats[i]);
}

// Sets up the sample supply, detects, drops what lies in lost time and then replaces RWaveTable.
// The detector keeps pointers to state.data, and through it to the filter and converter, so the
// state must outlive the detector's last request for samples. Every return before the transaction
// leaves the stored R waves untouched.
PassOutcome RWaveAutoAnalysis(const AnalysedRange& range, Buffer::CKXBuffer& recording, CStudyDatabase& db,
                              const PassContext& context, EcgDetector* detector, EcgRunState& state,
                              PassResults& results) {
    const EcgDetectApi& api = context.detectors.ecg;
    AnalysisDbScope scope(db, context);
    // A database that could not be opened ends like a missing selection: message and NotRun.
    const int channel = scope.IsOpen() ? SelectedEcgChannel(db) : -1;
    if (channel == -1 || recording.HasChannel(static_cast<std::uint32_t>(channel)) != 1) {
        NoEcg(context, "ANALYSIS_NO_ECG_DATA_CAN_NOT_ANALYSE_R_WAVE");
        return PassOutcome::NotRun;
    }
    const ChannelInfoRow* row = ChannelRow(context, channel);
    if (detector == nullptr) {
        QEL_LOG_ERROR("ECG: no detector object; the earlier R waves stay");
        return CannotAnalyse(context, AutoPass::Ecg);
    }
    // The sampling rate comes from this row, so without it neither filter nor signal can be set
    // up.
    if (row == nullptr) {
        EcgRefused(context, channel, row);
        return PassOutcome::Failed;
    }
    const int rate = row->WaveSampleFrequency;
    const int detectorRate = EcgDetectorRate(rate);
    std::string lowPass;
    std::string highPass;
    bool notch = false;
    GetChannelFilterInfo(context, channel, lowPass, highPass, notch);
    state.filter = std::make_unique<PassFilter>();
    PrepareAnalysisFilter(context, rate, lowPass, highPass, notch, *state.filter);
    if (!state.filter->plan.usable || state.filter->plan.leadMs > kMaxEcgLeadMs) {
        QEL_LOG_FATAL("Prepared Data is not enough! Current prepare million Seconds:%d ms . Please check up "
                      "singals which sample frequency bigger than 100 Hz,Is it satisfied with smaller than "
                      "3/2*sample Frequency?",
                      state.filter->plan.leadMs);
        EcgRefused(context, channel, row);
        return PassOutcome::Failed;
    }
    // A null converter tells the callback to hand the ECG over at its own rate, so one from an
    // earlier run must not remain.
    state.converter.reset();
    if (detectorRate != rate) {
        state.converter = std::make_shared<AnalysisCore::CRateConverter>(rate, detectorRate);
        QEL_LOG_INFO("ECG: channel %d at %d Hz is analysed at %d Hz", channel, rate, detectorRate);
    }
    // The library counts from the first sample of the range.
    const int first = FirstSampleAt(recording, range.start);
    const ChannelInfoRow* pulse = ChannelRow(context, kPulseChannel);
    // The values follow the declaration order of the context. The pulse rate is 0 when the channel
    // has no row or is not in the recording, and the callback then answers null for kind 2. The
    // closing -1 means that no channel has failed to read.
    state.data = EcgDataSupplyContext{
        &recording,
        first,
        range.end,
        state.filter->plan.leadMs,
        CentredDelay(state.filter->plan),
        channel,
        rate,
        &state.filter->handler,
        detectorRate,
        state.converter.get(),
        pulse != nullptr && recording.HasChannel(kPulseChannel) == 1 ? pulse->WaveSampleFrequency : 0,
        {},
        {},
        -1};
    // Cleared before detection, so a failure below does not leave the state pointing at waves of
    // an earlier run.
    state.rWaves = nullptr;
    state.rWaveCount = 0;
    state.beats = nullptr;
    state.beatCount = 0;
    // The callback has to be in place before detection asks for samples. SetSignal takes the
    // length in whole seconds: a range of 90500 ms is given as 90.
    if (api.SetDataCallback(detector, &EcgDataSupplyCallback, &state.data) != 1 ||
        api.SetSignal(detector, 1, detectorRate, (range.end - range.start) / 1000) != 1 ||
        api.DetectRWaves(detector) != 1) {
        EcgRefused(context, channel, row);
        return PassOutcome::Failed;
    }
    // Detection can report success although the callback returned null for some windows, so the
    // noted read failure is checked before anything is stored.
    if (state.data.unreadChannel != -1) {
        QEL_LOG_ERROR("ECG: channel %d cannot be read; the earlier R waves stay", channel);
        return CannotRead(context, AutoPass::Ecg, channel);
    }
    int beatCount = 0;
    int rWaveCount = 0;
    const EcgBeatInfo* beats = api.GetBeatInfo(detector, &beatCount);
    const EcgRWave* rWaves = api.GetRWaves(detector, &rWaveCount);
    KeepRecordedBeats(context.lost, first, rWaves, rWaves != nullptr ? rWaveCount : 0, beats, beatCount,
                      state.keptRWaves, state.keptBeats);
    // These pointers lead into the kept vectors, so the vectors must not change while later passes
    // use them.
    state.rWaves = state.keptRWaves.data();
    state.rWaveCount = static_cast<int>(state.keptRWaves.size());
    state.beats = state.keptBeats.empty() ? nullptr : state.keptBeats.data();
    state.beatCount = static_cast<int>(state.keptBeats.size());

    // Deleting and inserting share one transaction. The first failing statement ends the loop, and
    // the rollback brings the earlier rows back.
    int ok = db.BeginTransaction();
    if (ok == 1)
        ok = db.ExecuteSql("DELETE FROM RWaveTable", {});
    // Rows are numbered from 1 in the order of the kept list, so dropped waves leave no holes in
    // the numbering.
    for (int i = 0; ok == 1 && i < state.rWaveCount; ++i)
        ok = db.ExecuteSql("INSERT INTO RWaveTable VALUES (?, ?, ?, ?)",
                           {i + 1, StoredStartTime(first, state.rWaves[i].position),
                            static_cast<int>(state.rWaves[i].type),
                            static_cast<int>(state.rWaves[i].direction)});
    if (ok == 1)
        ok = db.CommitTransaction();
    else
        db.RollbackTransaction();
    if (ok != 1) {
        QEL_LOG_ERROR("ECG: the R waves could not be stored; the earlier ones stay");
        return NotStored(context, AutoPass::Ecg);
    }
    // Reached only after the commit, so the state and the results never name a channel whose R
    // waves were not stored.
    state.channel = channel;
    results.analysedEcgWave = channel;
    SetAnalysedChannel(db, kEcgType, channel);
    return PassOutcome::Done;
}

// Works on the R waves that RWaveAutoAnalysis left in the state and must run after it with the
// same detector. The stored events are not touched until the detector has delivered a result.
PassOutcome ECGEventAutoAnalysis(const AnalysedRange& range, Buffer::CKXBuffer& recording, CStudyDatabase& db,
                                 const PassContext& context, EcgDetector* detector, EcgRunState& state) {
    const EcgDetectApi& api = context.detectors.ecg;
    AnalysisDbScope scope(db, context);
    const int channel = scope.IsOpen() ? SelectedEcgChannel(db) : -1;
    if (channel == -1) {
        NoEcg(context, "ANALYSIS_NO_ECG_DATA");
        return PassOutcome::NotRun;
    }
    RuleEcgRow rule;
    db.SelectRuleEcg(StudyDb::Analysis, rule);
    // The limits are stored as text and cut to 16 bits. HeartPause is multiplied by 1000 first, so
    // 3 becomes 3000 and anything above 32 ends at 32767.
    const ArrhythmiaRuleInput input{Clamp16(std::atoi(rule.Tachycardia.c_str())),
                                    Clamp16(std::atoi(rule.Bradycardia.c_str())),
                                    Clamp16(std::atoi(rule.HeartPause.c_str()) * 1000LL),
                                    Clamp16(std::atoi(rule.InsistBeat.c_str())),
                                    Clamp16(std::atoi(rule.WaveWidth.c_str())),
                                    Clamp16(std::atoi(rule.HeartRate.c_str())),
                                    10000};
    // Hands the kept list back to the detector, so that the rhythm is judged without waves from
    // lost time and with the intervals across it set to 0.
    if (detector == nullptr || api.SetRWaves(detector, state.rWaves, state.rWaveCount) != 1 ||
        api.AnalyzeArrhythmia(detector, input) != 1) {
        QEL_LOG_ERROR("ECG: the arrhythmia analysis failed; the earlier ECG events stay");
        return CannotAnalyse(context, AutoPass::Ecg);
    }
    const ArrhythmiaResult* result = api.GetArrhythmiaResult(detector);
    if (result == nullptr) {
        QEL_LOG_ERROR("ECG: no arrhythmia result; the earlier ECG events stay");
        return CannotAnalyse(context, AutoPass::Ecg);
    }
    const int first = FirstSampleAt(recording, range.start);
    std::vector<DetectedEvent> events;
    // A result without items gives an empty list, which still goes on to ReplaceAutoEvents.
    for (int i = 0; result->items != nullptr && i < result->count; ++i)
        events.push_back({StoredStartTime(first, result->items[i].start),
                          result->items[i].duration,
                          EcgEventSubtype(result->items[i].code),
                          {}});
    // The deletion is passed as a function, which leaves it to ReplaceAutoEvents when the earlier
    // events go.
    if (ReplaceAutoEvents(db, context.Recorded(0), kEcgType, channel, false, events,
                          [](CStudyDatabase& d) { return DeleteOldAutoEvents(kEcgType, d); }) != 1) {
        QEL_LOG_ERROR("ECG: the events could not be stored; the earlier ECG events stay");
        return NotStored(context, AutoPass::Ecg);
    }
    SetAnalysedChannel(db, kEcgType, channel);
    return PassOutcome::Done;
}

// Runs the asked jobs in a fixed order on one detector and one state, noting each outcome in
// results. The R waves are detected even when only HRV, PTT or ST is asked, because these build on
// them.
void EcgAutoAnalysisBlock(const EcgBlockJobs& jobs, const AnalysedRange& range, Buffer::CKXBuffer& recording,
                          CStudyDatabase& db, const PassContext& context,
                          const std::function<void(const std::string&)>& showText, PassResults& results) {
    const bool later = jobs.hrv || jobs.ptt || jobs.st;
    if (!jobs.ecg && !later)
        return;
    const EcgDetectApi& api = context.detectors.ecg;
    // A null from CreateObject is passed on: RWaveAutoAnalysis reports it, and unique_ptr does not
    // call its deleter for null.
    std::unique_ptr<EcgDetector, void (*)(EcgDetector*)> detector(api.CreateObject(), api.DestroyObject);
    auto state = std::make_unique<EcgRunState>();
    auto seconds = [](std::chrono::steady_clock::time_point since) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
    };
    const auto failed = [&results](AutoPass pass, PassOutcome outcome) { results.Note(pass, outcome); };
    PassOutcome rWaves = PassOutcome::NotRun;
    {
        const auto start = std::chrono::steady_clock::now();
        showText("ANALYSIS_BE_ANALYSING_R_WAVE");
        rWaves = RWaveAutoAnalysis(range, recording, db, context, detector.get(), *state, results);
        // The R waves are the ECG pass's; HRV, PTT and ST fail with them below.
        if (jobs.ecg)
            failed(AutoPass::Ecg, rWaves);
        // The ECG job is noted twice on this path, once for the R waves and once for the events.
        if (rWaves == PassOutcome::Done && jobs.ecg) {
            showText("ANALYSIS_BE_ANALYSING_ECG");
            failed(AutoPass::Ecg,
                   ECGEventAutoAnalysis(range, recording, db, context, detector.get(), *state));
        }
        if (jobs.ecg)
            QEL_LOG_INFO("ECGEvents: %.2f Second", seconds(start));
    }
    // A second R-wave run would fail the same way and ask again.
    if (rWaves != PassOutcome::Done) {
        if (later)
            QEL_LOG_ERROR("ECG: no R waves; HRV, PTT and ST skipped");
        // Each asked pass gets the R-wave outcome itself, so a missing channel selection shows as
        // NotRun here too, not as Failed.
        for (const auto& [asked, pass] :
             {std::pair{jobs.hrv, AutoPass::Hrv}, std::pair{jobs.ptt, AutoPass::Ptt},
              std::pair{jobs.st, AutoPass::St}})
            if (asked)
                failed(pass, rWaves);
        return;
    }
    // From here on each job runs whatever became of the one before it; its outcome is noted but
    // stops nothing.
    if (jobs.hrv) {
        const auto start = std::chrono::steady_clock::now();
        showText("ANALYSIS_BE_ANALYSING_HRV");
        failed(AutoPass::Hrv, HRVAutoAnalysis(range, db, context, detector.get(), *state));
        QEL_LOG_INFO("HRV: %.2f Second", seconds(start));
    }
    if (jobs.ptt) {
        const auto start = std::chrono::steady_clock::now();
        showText("ANALYSIS_BE_ANALYSING_PTT");
        failed(AutoPass::Ptt, PTTAutoAnalysis(range, recording, db, context, detector.get(), *state));
        QEL_LOG_INFO("PTT: %.2f Second", seconds(start));
    }
    if (jobs.st) {
        const auto start = std::chrono::steady_clock::now();
        showText("ANALYSIS_BE_ANALYSING_ST");
        failed(AutoPass::St, STAutoAnalysis(range, recording, db, context, detector.get(), *state));
        QEL_LOG_INFO("ST: %.2f Second", seconds(start));
    }
}

} // namespace QEL::VY7::Analysis::Auto
