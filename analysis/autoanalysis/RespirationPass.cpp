#include "analysis/autoanalysis/RespirationPass.h"

#include "analysis/autoanalysis/AutoPasses.h"
#include "analysis/autoanalysis/internal/AnalysisDbScope.h"

#include "analysis/shell/CIStudyMessageSink.h"
#include "analysis/shell/CStudyDatabase.h"
#include "buffer/CKXBuffer.h"
#include "platform/log/CQelLog.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

namespace QEL::VY7::Analysis::Auto {

namespace {

constexpr int kRespirationType = 5;
constexpr int kSpo2Channel = 21;

struct UsedChannel {
    int code = 0;
    Buffer::CKXBuffer* source = nullptr;
    int rate = 0;
    PassFilter filter;
    std::vector<std::uint16_t> block;
};

int SamplesPerSecond(Buffer::CKXBuffer& source, int code) {
    return source.GetChannelDataBytesPerSecond(static_cast<std::uint32_t>(code)) / 2;
}

std::int16_t Clamp16(long long value) {
    return static_cast<std::int16_t>(std::clamp<long long>(value, -32768LL, 32767LL));
}

} // namespace

int RespirationSubtype(int kind) {
    switch (kind) {
        case RespHypopnea:
            return 4;
        case RespApnea:
            return 8;
        case RespObstructive:
            return 1;
        case RespCentral:
            return 2;
        case RespMixed:
            return 3;
        default:
            return 0;
    }
}

void RespirationEventAutoAnalysis(const AnalysedRange& range, Buffer::CKXBuffer& recording,
                                  CStudyDatabase& db, const PassContext& context) {
    const RespDetectApi& api = context.detectors.resp;
    AnalysisDbScope scope(db, context);
    std::vector<EventWaveSelectionRow> selection;
    if (scope.IsOpen())
        db.SelectEventWaveSelection("SELECT * FROM EventTypeNumberToWaveNumberTable WHERE EventTypeNumber = "
                                    "? AND CurrentMainWaveFlag = 1",
                                    {kRespirationType}, selection);

    // The ventilator's flow is recorded beside the study, with its own reader.
    Buffer::CKXBuffer ventilator(3602, 1, 0);
    bool ventilatorOpen = false;
    std::vector<std::unique_ptr<UsedChannel>> used;
    int firstFlow = -1;
    for (const EventWaveSelectionRow& row : selection) {
        const int code = std::atoi(row.WaveNameNumber.c_str());
        Buffer::CKXBuffer* source = &recording;
        if (IsVentilatorChannel(code)) {
            if (!ventilatorOpen)
                ventilatorOpen = ventilator.Open(context.rawDataPath / "Vtlt_RawData",
                                                 Buffer::CKXBuffer::kModeRead, nullptr, 0) == 1;
            if (!ventilatorOpen)
                continue;
            source = &ventilator;
        }
        if (source->HasChannel(static_cast<std::uint32_t>(code)) != 1)
            continue;
        auto channel = std::make_unique<UsedChannel>();
        channel->code = code;
        channel->source = source;
        channel->rate = SamplesPerSecond(*source, code);
        if (firstFlow == -1 && IsFlowChannel(code))
            firstFlow = code;
        used.push_back(std::move(channel));
    }
    if (firstFlow == -1) {
        QEL_LOG_WARN("Respiration: no flow channel selected and recorded; the earlier events stay");
        if (context.messages != nullptr)
            context.messages->Ask({"ANALYSIS_NO_RESPIRATION_DATA_CAN_NOT_ANALYSE_RESPIRATION_EVENTS",
                                   "PublicText_Error",
                                   StudyMessageButtons::Ok,
                                   StudyMessageIcon::Error,
                                   {}});
        return;
    }

    RuleRespirationRow rule;
    db.SelectRuleRespiration(StudyDb::Analysis, rule);
    std::vector<RespChannelDesc> descriptors;
    for (const auto& channel : used)
        descriptors.push_back(
            {channel->code == 65 ? kVentilatorDeviceType : context.deviceType, channel->code,
             Clamp16(channel->rate), 255, Clamp16(std::atoi(rule.APNDropThresh.c_str())),
             Clamp16(std::atoi(rule.HYPDropThresh.c_str())), Clamp16(std::atoi(rule.MinTime.c_str()) * 10LL),
             Clamp16(std::atoi(rule.MaxTime.c_str()) * 10LL)});

    // SpO2 takes part when the rule includes it and channel 21 is recorded;
    // otherwise the user decides whether to go on without it.
    std::optional<RespSpo2Desc> spo2;
    if (std::atoi(rule.IncludeSPO2Flag.c_str()) != 0 && recording.HasChannel(kSpo2Channel) == 1) {
        std::vector<RuleSpo2Row> rules;
        db.SelectRuleSpo2(StudyDb::Analysis, rules);
        const RuleSpo2Row spo2Rule = rules.size() == 1 ? rules.front() : RuleSpo2Row{};
        spo2 = RespSpo2Desc{Clamp16(spo2Rule.ODPercent), Clamp16(SamplesPerSecond(recording, kSpo2Channel)),
                            static_cast<std::int32_t>(spo2Rule.MinODSecond * 1000LL),
                            static_cast<std::int32_t>(spo2Rule.MaxODSecond * 1000LL)};
    } else if (context.messages != nullptr && context.messages->Ask({"ANALYSIS_NO_SPO2_EFFECTT_RES_EVENT",
                                                                     "PublicText_Tips",
                                                                     StudyMessageButtons::OkCancel,
                                                                     StudyMessageIcon::Information,
                                                                     {}}) != StudyMessageAnswer::Ok) {
        QEL_LOG_INFO("Respiration: analysis without SpO2 declined; nothing changed");
        return;
    }

    using Owner = std::unique_ptr<RespDetector, void (*)(RespDetector*)>;
    Owner detector(api.CreateObject(), api.DestroyObject);
    if (!detector || api.SetParams(detector.get(), descriptors.data(), static_cast<int>(descriptors.size()),
                                   spo2 ? &*spo2 : nullptr) != 1) {
        QEL_LOG_ERROR("Respiration: no detector for the selected channels; the earlier events stay");
        return;
    }
    for (const auto& channel : used) {
        std::string lowPass;
        std::string highPass;
        bool notch = false;
        GetChannelFilterInfo(context, channel->code, lowPass, highPass, notch);
        PrepareAnalysisFilter(context, channel->rate, lowPass, highPass, notch, channel->filter);
        if (!channel->filter.plan.usable) {
            QEL_LOG_ERROR(
                "Respiration: the filter of channel %d needs too long a lead-in; the earlier events "
                "stay",
                channel->code);
            return;
        }
    }

    // The shortest event the detector scores (10 s for a rule outside 1-300 s).
    const int minSeconds = std::atoi(rule.MinTime.c_str());
    const int shortestMs = (minSeconds >= 1 && minSeconds <= 300 ? minSeconds : 10) * 1000;
    const RecordedClock clock{context.lost, FirstSampleAt(recording, range.start)};
    std::vector<DetectedEvent> events;
    std::vector<RespBlockData> records;
    std::vector<std::uint16_t> spo2Samples;
    // The ventilator's flow lies on the recorder's time axis: it leaves out the same seconds.
    for (const AnalysedRange& block : RecordedBlocks(range, context.lost)) {
        records.clear();
        for (std::size_t i = 0; i < used.size(); ++i) {
            UsedChannel& channel = *used[i];
            if (!ReadRecordedBlock(*channel.source, channel.code, channel.rate, channel.filter, block,
                                   context.lost, channel.block)) {
                QEL_LOG_ERROR("Respiration: channel %d cannot be read at %d ms; the earlier events stay",
                              channel.code, block.start);
                return;
            }
            records.push_back({descriptors[i].deviceType, channel.code, 0,
                               static_cast<int>(channel.block.size()), channel.block.data()});
        }
        std::vector<std::uint16_t> placedSpo2;
        if (spo2) {
            int count = 0;
            const std::uint16_t* samples =
                ReadByTimeIndex(recording, kSpo2Channel, block.start, block.end, count, placedSpo2);
            if (samples == nullptr || count <= 0) {
                QEL_LOG_ERROR("Respiration: SpO2 cannot be read at %d ms; the earlier events stay",
                              block.start);
                return;
            }
            spo2Samples.assign(samples, samples + count);
            LeaveOutLost(spo2Samples, SamplesPerSecond(recording, kSpo2Channel), block.start, context.lost);
            records.push_back({context.deviceType, kSpo2Channel, 0, static_cast<int>(spo2Samples.size()),
                               spo2Samples.data()});
        }
        int found = 0;
        const RespEvent* results =
            api.Analyze(detector.get(), records.data(), static_cast<int>(records.size()), &found);
        for (int i = 0; results != nullptr && i < found; ++i) {
            const int subtype = RespirationSubtype(results[i].kind);
            if (results[i].valid != 0 && subtype != 0)
                events.push_back(clock.Event(results[i].offset, results[i].duration, subtype));
        }
    }
    if (ReplaceAutoEvents(db, context.Recorded(shortestMs), kRespirationType, firstFlow, false, events,
                          [](CStudyDatabase& d) {
                              return d.ExecuteSql(
                                  "DELETE FROM EventsLogTable WHERE EventsLog_EventTypeNum = ? AND "
                                  "EventsLog_ConfirmedFlag = 0",
                                  {kRespirationType});
                          }) != 1)
        QEL_LOG_ERROR("Respiration: the events could not be stored; the earlier events stay");
}

} // namespace QEL::VY7::Analysis::Auto
