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

constexpr int kBadDataType = 1;
constexpr int kSpo2Type = 4;
constexpr int kSnoreType = 6;
constexpr int kSpo2Channel = 21;
// The snore detector's shortest snore.
constexpr int kShortestSnoreMs = 300;

template <typename Detector>
using DetectorOwner = std::unique_ptr<Detector, void (*)(Detector*)>;

void Tell(const PassContext& context, const char* textKey, const char* captionKey, StudyMessageIcon icon) {
    QEL_LOG_WARN("Automatic analysis: %s", textKey);
    if (context.messages != nullptr)
        context.messages->Ask({textKey, captionKey, StudyMessageButtons::Ok, icon, {}});
}

} // namespace

int FirstSampleAt(Buffer::CKXBuffer& recording, int ms) {
    int count = 0;
    const int* times = recording.GetDeviceTime(ms, count);
    return times != nullptr && count > 0 ? times[0] : ms;
}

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

void BadDataAutoAnalysis(const AnalysedRange& range, Buffer::CKXBuffer& recording, CStudyDatabase& db,
                         const PassContext& context) {
    const BadDataDetectApi& api = context.detectors.badData;
    AnalysisDbScope scope(db, context);
    std::vector<RuleBadDataRow> rules;
    if (!scope.IsOpen() || db.SelectRuleBadData(rules) != 1)
        return;
    for (const RuleBadDataRow& rule : rules) {
        int channel = 0;
        int rate = 0;
        if (!FindAnalysisChannelByName(context, rule.ChannelName, channel, rate))
            continue;
        DetectorOwner<BadDataDetector> detector(api.CreateObject(), api.DestroyObject);
        if (!detector || api.SetThresh(detector.get(), rate, std::atoi(rule.UpperLimit.c_str()),
                                       std::atoi(rule.LowerLimit.c_str())) != 1) {
            QEL_LOG_ERROR("Bad data: no detector for channel %d (rate %d); its earlier events stay", channel,
                          rate);
            continue;
        }
        std::vector<DetectedEvent> events;
        bool read = true;
        for (const AnalysedRange& block : RawBlocks(range)) {
            int count = 0;
            std::vector<std::uint16_t> placed;
            const std::uint16_t* samples = ReadByTimeIndex(recording, static_cast<std::uint32_t>(channel),
                                                           block.start, block.end, count, placed);
            if (samples == nullptr || count <= 0) {
                read = false;
                break;
            }
            const int first = FirstSampleAt(recording, block.start);
            int found = 0;
            const BadDataEvent* result = api.Analyze(detector.get(), samples, count, &found);
            for (int i = 0; result != nullptr && i < found; ++i)
                events.push_back({StoredStartTime(first, result[i].offset), result[i].duration, 1, {}});
        }
        if (!read) {
            QEL_LOG_ERROR("Bad data: channel %d cannot be read; its earlier events stay", channel);
            continue;
        }
        const int ok = ReplaceAutoEvents(
            db, context.Recorded(0), kBadDataType, channel, true, events, [channel](CStudyDatabase& d) {
                return d.ExecuteSql("DELETE FROM EventsLogTable WHERE EventsLog_EventTypeNum = 1 AND "
                                    "EventsLog_EventSubtypeNum = 1 AND EventsLog_WaveNumber = ? AND "
                                    "EventsLog_ConfirmedFlag = 0",
                                    {channel});
            });
        if (ok != 1)
            QEL_LOG_ERROR("Bad data: the events of channel %d could not be stored", channel);
    }
}

void SnoreEventAutoAnalysis(const AnalysedRange& range, Buffer::CKXBuffer& recording, CStudyDatabase& db,
                            const PassContext& context, PassResults& results) {
    const SnoreDetectApi& api = context.detectors.snore;
    AnalysisDbScope scope(db, context);
    std::vector<EventWaveSelectionRow> selection;
    if (scope.IsOpen())
        db.SelectEventWaveSelection("SELECT * FROM EventTypeNumberToWaveNumberTable WHERE EventTypeNumber = "
                                    "? AND CurrentMainWaveFlag = 1",
                                    {kSnoreType}, selection);
    if (selection.size() != 1) {
        Tell(context, "ANALYSIS_NO_SNORE_DATA_CAN_NOT_ANALYSIS", "MD_Dlg_MessageBox_Title_Warning",
             StudyMessageIcon::Information);
        return;
    }
    const int channel = std::atoi(selection.front().WaveNameNumber.c_str());
    const ChannelInfoRow* row = ChannelRow(context, channel);
    const int rate = row != nullptr ? row->WaveSampleFrequency : -1;
    PassFilter filter;
    PreparePassFilter(context, channel, rate, filter);
    if (!filter.plan.usable)
        return; // the read-ahead text is logged

    DetectorOwner<SnoreDetector> detector(api.CreateObject(), api.DestroyObject);
    RuleSnoreRow rule;
    db.SelectRuleSnore(StudyDb::Analysis, rule);
    if (!detector || api.SetParams(detector.get(), context.deviceType, channel, rate,
                                   std::atoi(rule.Sensibility.c_str())) != 1) {
        QEL_LOG_ERROR("Snore: no detector for channel %d (rate %d); the earlier snore events stay", channel,
                      rate);
        return;
    }
    const SnoreEvent* found = nullptr;
    int count = 0;
    std::vector<std::uint16_t> block;
    for (const AnalysedRange& b : RecordedBlocks(range, context.lost)) {
        if (!ReadRecordedBlock(recording, channel, rate, filter, b, context.lost, block) ||
            api.Analyze(detector.get(), block.data(), static_cast<int>(block.size()), &found, &count) != 1) {
            Tell(context, "ANALYSIS_NO_SNORE_DATA_CAN_NOT_ANALYSIS", "PublicText_Error",
                 StudyMessageIcon::Error);
            return;
        }
    }
    const RecordedClock clock{context.lost, FirstSampleAt(recording, range.start)};
    std::vector<DetectedEvent> events;
    for (int i = 0; found != nullptr && i < count; ++i)
        events.push_back(clock.Event(found[i].offset, found[i].duration, 1));
    if (ReplaceAutoEvents(db, context.Recorded(kShortestSnoreMs), kSnoreType, channel, false, events,
                          [](CStudyDatabase& d) { return DeleteOldAutoEvents(kSnoreType, d); }) != 1) {
        QEL_LOG_ERROR("Snore: the events could not be stored; the earlier snore events stay");
        return;
    }
    results.analysedSnoreWave = channel;
    if (SetAnalysedChannel(db, kSnoreType, channel) != 1)
        QEL_LOG_ERROR("Snore: channel %d could not be marked as analysed", channel);
}

void SpO2EventAutoAnalysis(const AnalysedRange& range, Buffer::CKXBuffer& recording, CStudyDatabase& db,
                           const PassContext& context) {
    const Spo2DetectApi& api = context.detectors.spo2;
    AnalysisDbScope scope(db, context);
    if (!scope.IsOpen())
        return;
    std::vector<RuleSpo2Row> rules;
    db.SelectRuleSpo2(StudyDb::Analysis, rules);
    const RuleSpo2Row rule = rules.size() == 1 ? rules.front() : RuleSpo2Row{};
    const ChannelInfoRow* row = ChannelRow(context, kSpo2Channel);
    const int rate = row != nullptr ? row->WaveSampleFrequency : -1;
    DetectorOwner<Spo2Detector> detector(api.CreateObject(), api.DestroyObject);
    if (!detector || api.SetParams(detector.get(), rate, rule.ODPercent, rule.MaxODSecond * 1000,
                                   rule.MinODSecond * 1000) != 1) {
        QEL_LOG_ERROR("SpO2: no detector (rate %d); the earlier desaturations stay", rate);
        return;
    }
    for (const AnalysedRange& b : RawBlocks(range)) {
        int count = 0;
        std::vector<std::uint16_t> placed;
        const std::uint16_t* samples =
            ReadByTimeIndex(recording, kSpo2Channel, b.start, b.end, count, placed);
        if (samples == nullptr || count <= 0 || api.PutData(detector.get(), samples, count) != 1) {
            QEL_LOG_ERROR("SpO2: channel 21 cannot be read at %d ms; the earlier desaturations stay",
                          b.start);
            return;
        }
    }
    const Spo2Result* result = api.GetResult(detector.get());
    if (result == nullptr) {
        QEL_LOG_ERROR("SpO2: the detector gave no result; the earlier desaturations stay");
        return;
    }
    const int first = FirstSampleAt(recording, range.start);
    std::vector<DetectedEvent> events;
    for (int i = 0; result->events != nullptr && i < result->count; ++i) {
        const Spo2Event& e = result->events[i];
        char detail[32];
        std::snprintf(detail, sizeof detail, "%d|%d|%d", e.initial, e.lowest, e.last);
        events.push_back({StoredStartTime(first, e.offset), e.duration, 1, detail});
    }
    if (ReplaceAutoEvents(db, context.Recorded(std::max(0, rule.MinODSecond) * 1000), kSpo2Type, kSpo2Channel,
                          false, events,
                          [](CStudyDatabase& d) { return DeleteOldAutoEvents(kSpo2Type, d); }) != 1)
        QEL_LOG_ERROR("SpO2: the desaturations could not be stored; the earlier ones stay");
}

} // namespace QEL::VY7::Analysis::Auto
