#include "analysis/autoanalysis/RespirationPass.h"

#include "analysis/autoanalysis/AutoPasses.h"
#include "analysis/autoanalysis/internal/AnalysisDbScope.h"

#include "analysis/shell/CIStudyMessageSink.h"
#include "analysis/shell/CStudyDatabase.h"
#include "buffer/CKXBuffer.h"
#include "comm/devproto/vtlt/VtltDeviceBlocks.h"
#include "platform/log/CQelLog.h"
#include "suitecommon/channels/CVY7ChannelHistory.h"

#include <algorithm>
#include <climits>
#include <cmath>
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

// At most this many stretches without the ventilator are logged one by one.
constexpr int kLoggedStretches = 20;

long long FloorSecond(long long ms) {
    return ms >= 0 ? ms / 1000 * 1000 : -((-ms + 999) / 1000) * 1000;
}

// The ventilator's recording on the recorder's night. It joins late, may
// leave early and loses seconds of its own; its second 0 is the second it
// joined. Each recorder second of the analysed range is given the
// ventilator's time that lies there by the review's own mapping (each part
// of it where it arrived, as the review's pages draw it), and whether the
// ventilator holds that whole second.
class VentilatorOnNight {
public:
    // One stretch of the range (device ms of the recorder) whose recorded
    // seconds all have, or all lack, the ventilator; a lost second goes with
    // the stretch before it.
    struct Stretch {
        AnalysedRange range;
        bool held = false;
    };

    VentilatorOnNight(const Buffer::CKXBuffer& recording, Buffer::CKXBuffer& ventilator,
                      const AnalysedRange& range, const Buffer::CLostTime& lost)
        : m_ventilator(ventilator), m_first(range.start) {
        const long long seconds =
            std::max(0LL, (static_cast<long long>(range.end) - range.start + 999) / 1000);
        m_at.assign(static_cast<std::size_t>(seconds), kNowhere);
        m_held.assign(static_cast<std::size_t>(seconds), false);
        int entries = 0;
        const int* index = ventilator.GetDeviceTime(entries);
        const Buffer::CLostTime ventilatorLost = Buffer::CLostTime::Of(ventilator);
        // The store reads up to, not including, the last second of its index.
        const auto stored = [&](long long second) {
            return index != nullptr && entries > 1 &&
                   std::binary_search(index, index + entries - 1, second) && !ventilatorLost.Contains(second);
        };
        // Each piece of the ventilator where it arrived: a recorder second lies
        // in one piece, or in none (before it joined, while it was away).
        const std::vector<CVY7ChannelHistory::SecondSpan> pieces =
            CVY7ChannelHistory::MapSecond(recording, ventilator, range.start, range.end);
        auto piece = pieces.begin();
        for (long long s = range.start; s < range.end; s += 1000) {
            while (piece != pieces.end() &&
                   s >= static_cast<long long>(piece->startMs) + (piece->to - piece->from))
                ++piece;
            if (piece == pieces.end())
                break;
            if (s < piece->startMs)
                continue;
            const auto i = static_cast<std::size_t>((s - m_first) / 1000);
            const long long at = s - (static_cast<long long>(piece->startMs) - piece->from);
            const long long second = FloorSecond(at);
            m_at[i] = at;
            // A second that runs over the piece's end would take its rest from after the gap.
            m_held[i] =
                stored(second) && (at == second || (second + 1000 < piece->to && stored(second + 1000)));
        }
        for (std::size_t i = 0; i < m_held.size(); ++i) {
            const long long s = m_first + 1000LL * static_cast<long long>(i);
            if (lost.Contains(s))
                continue;
            if (m_held[i])
                ++m_heldSeconds;
            if (m_stretches.empty() || m_stretches.back().held != m_held[i]) {
                if (!m_stretches.empty())
                    m_stretches.back().range.end = static_cast<int>(s);
                m_stretches.push_back(
                    {{m_stretches.empty() ? range.start : static_cast<int>(s), range.end}, m_held[i]});
            }
        }
    }

    long long HeldSeconds() const { return m_heldSeconds; }
    const std::vector<Stretch>& Stretches() const { return m_stretches; }

    // The ventilator's samples of `code` over [block.start, block.end) as
    // the detector's waveform (a signed series offset to the waveform zero
    // of 32768 before the filter runs), filtered as ReadRecordedBlock filters
    // a recorder channel, the recorder's lost seconds left out. False when
    // nothing could be read or the block is too short to filter;
    // `nothingRead` tells the first from the second.
    bool Read(std::uint32_t code, int rate, PassFilter& filter, const AnalysedRange& block,
              const Buffer::CLostTime& lost, std::vector<std::uint16_t>& out, bool* nothingRead) {
        out.clear();
        *nothingRead = true;
        const long long seconds = (static_cast<long long>(block.end) - block.start) / 1000;
        if (rate <= 0 || seconds <= 0)
            return false;
        // Where each second's samples start in the ventilator's time; a
        // second it lacks (a lost one of the recorder) continues the one before.
        std::vector<long long> at(static_cast<std::size_t>(seconds), kNowhere);
        long long known = -1;
        for (long long k = 0; k < seconds; ++k) {
            const long long i = (block.start - m_first) / 1000 + k;
            if (i >= 0 && i < static_cast<long long>(m_held.size()) && m_held[static_cast<std::size_t>(i)]) {
                at[static_cast<std::size_t>(k)] = m_at[static_cast<std::size_t>(i)];
                if (known < 0)
                    known = k;
            }
        }
        if (known < 0)
            return false;
        for (long long k = known - 1; k >= 0; --k)
            at[static_cast<std::size_t>(k)] = at[static_cast<std::size_t>(k + 1)] - 1000;
        for (long long k = known + 1; k < seconds; ++k)
            if (at[static_cast<std::size_t>(k)] == kNowhere)
                at[static_cast<std::size_t>(k)] = at[static_cast<std::size_t>(k - 1)] + 1000;
        const auto [low, high] = std::minmax_element(at.begin(), at.end());
        const bool filtering = filter.handler.m_notchOn != 0 || filter.handler.m_bandOn != 0;
        const int delay = filtering ? filter.plan.delay : 0;
        const long long readFrom = FloorSecond(*low) - (delay / rate + 2) * 1000LL;
        const long long readTo = FloorSecond(*high) + 2000;
        if (readFrom < INT_MIN || readTo > INT_MAX)
            return false;
        int count = 0;
        std::vector<std::uint16_t> placed;
        const std::uint16_t* samples = ReadByTimeIndex(m_ventilator, code, static_cast<int>(readFrom),
                                                       static_cast<int>(readTo), count, placed);
        if (samples == nullptr || count <= 0)
            return false;
        // Sample positions in what was read; every second the ventilator holds must be there.
        const auto position = [&](long long ms) {
            const long long second = FloorSecond(ms);
            return (second - readFrom) / 1000 * rate +
                   std::llround(static_cast<double>(ms - second) * rate / 1000.0);
        };
        for (long long k = 0; k < seconds; ++k) {
            const long long i = (block.start - m_first) / 1000 + k;
            const bool held =
                i >= 0 && i < static_cast<long long>(m_held.size()) && m_held[static_cast<std::size_t>(i)];
            if (held && position(at[static_cast<std::size_t>(k)]) + rate > count)
                return false;
        }
        *nothingRead = false;
        const bool isSigned = QEL::Vtlt::Device::IsSignedVtltChannel(code);
        const auto sample = [&](long long p) {
            const std::uint16_t raw = samples[std::clamp<long long>(p, 0, count - 1)];
            return isSigned ? QEL::Vtlt::Device::VtltHeldSample(raw) : raw;
        };
        std::vector<std::uint16_t> wave;
        wave.reserve(static_cast<std::size_t>(delay + seconds * rate));
        const long long lead = position(at.front()) - delay;
        for (long long p = lead; p < lead + delay; ++p)
            wave.push_back(sample(p));
        for (const long long ms : at) {
            const long long p = position(ms);
            for (long long n = 0; n < rate; ++n)
                wave.push_back(sample(p + n));
        }
        if (!ApplyPassFilter(filter, wave.data(), static_cast<int>(wave.size()), out))
            return false;
        LeaveOutLost(out, rate, block.start, lost);
        return true;
    }

private:
    static constexpr long long kNowhere = LLONG_MIN;

    Buffer::CKXBuffer& m_ventilator;
    long long m_first = 0;
    std::vector<long long> m_at;
    std::vector<bool> m_held;
    long long m_heldSeconds = 0;
    std::vector<Stretch> m_stretches;
};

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

PassOutcome RespirationEventAutoAnalysis(const AnalysedRange& range, Buffer::CKXBuffer& recording,
                                         CStudyDatabase& db, const PassContext& context) {
    const RespDetectApi& api = context.detectors.resp;
    AnalysisDbScope scope(db, context);
    std::vector<EventWaveSelectionRow> selection;
    if (scope.IsOpen())
        db.SelectEventWaveSelection("SELECT * FROM EventTypeNumberToWaveNumberTable WHERE EventTypeNumber = "
                                    "? AND CurrentMainWaveFlag = 1",
                                    {kRespirationType}, selection);

    // The ventilator's flow is recorded beside the study, with its own reader
    // and its own clock: it is read where the review draws it.
    Buffer::CKXBuffer ventilator(3602, 1, 0);
    bool ventilatorOpen = false;
    std::optional<VentilatorOnNight> onNight;
    std::vector<std::unique_ptr<UsedChannel>> used;
    int firstFlow = -1;
    for (const EventWaveSelectionRow& row : selection) {
        const int code = std::atoi(row.WaveNameNumber.c_str());
        Buffer::CKXBuffer* source = &recording;
        if (IsVentilatorChannel(code)) {
            if (!ventilatorOpen) {
                ventilatorOpen = ventilator.Open(context.rawDataPath / "Vtlt_RawData",
                                                 Buffer::CKXBuffer::kModeRead, nullptr, 0) == 1;
                if (ventilatorOpen)
                    onNight.emplace(recording, ventilator, range, context.lost);
            }
            if (!ventilatorOpen)
                continue;
            source = &ventilator;
        }
        if (source->HasChannel(static_cast<std::uint32_t>(code)) != 1)
            continue;
        if (source == &ventilator && onNight->HeldSeconds() == 0) {
            QEL_LOG_WARN("Respiration: no second of the ventilator's recording lies in the analysed range; "
                         "channel %d is not used",
                         code);
            continue;
        }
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
        return PassOutcome::NotRun;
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
        return PassOutcome::NotRun;
    }

    using Owner = std::unique_ptr<RespDetector, void (*)(RespDetector*)>;
    Owner detector(api.CreateObject(), api.DestroyObject);
    if (!detector || api.SetParams(detector.get(), descriptors.data(), static_cast<int>(descriptors.size()),
                                   spo2 ? &*spo2 : nullptr) != 1) {
        QEL_LOG_ERROR("Respiration: no detector for the selected channels; the earlier events stay");
        return CannotAnalyse(context, AutoPass::Respiration);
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
            return CannotAnalyse(context, AutoPass::Respiration);
        }
    }

    // The shortest event the detector scores (10 s for a rule outside 1-300 s).
    const int minSeconds = std::atoi(rule.MinTime.c_str());
    const int shortestMs = (minSeconds >= 1 && minSeconds <= 300 ? minSeconds : 10) * 1000;

    // The detector's calls: hours of recorded time. With the ventilator's
    // channels they also end where the ventilator joins, leaves or loses
    // seconds; where it has none the detector gets no samples of its
    // channels (a gap: no event is made of it, none spans it).
    struct Call {
        AnalysedRange block;
        bool ventilator = true;
    };
    std::vector<Call> calls;
    const bool usesVentilator =
        std::any_of(used.begin(), used.end(), [&](const auto& c) { return c->source == &ventilator; });
    if (!usesVentilator) {
        for (const AnalysedRange& block : RecordedBlocks(range, context.lost))
            calls.push_back({block, true});
    } else {
        int without = 0;
        for (const VentilatorOnNight::Stretch& stretch : onNight->Stretches()) {
            if (!stretch.held && ++without <= kLoggedStretches)
                QEL_LOG_INFO("Respiration: the ventilator's recording has no second from %d ms to %d ms; no "
                             "respiratory events are looked for there",
                             stretch.range.start, stretch.range.end);
            for (const AnalysedRange& block : RecordedBlocks(stretch.range, context.lost))
                calls.push_back({block, stretch.held});
        }
        QEL_LOG_INFO("Respiration: the ventilator's flow is read for %lld recorded seconds; %d stretches "
                     "without it",
                     onNight->HeldSeconds(), without);
    }

    // Where the detector's time of each call lies: a call whose records
    // hold samples advances it by their length, one without any by an hour.
    struct Placed {
        long long detectorMs = 0;
        RecordedClock clock;
    };
    std::vector<Placed> placed;
    long long detectorMs = 0;
    std::vector<DetectedEvent> events;
    std::vector<RespBlockData> records;
    std::vector<std::uint16_t> spo2Samples;
    for (const Call& call : calls) {
        const AnalysedRange& block = call.block;
        records.clear();
        // The time the longest record of the call covers.
        double longestMs = 0.0;
        bool tooShort = false;
        for (std::size_t i = 0; i < used.size(); ++i) {
            UsedChannel& channel = *used[i];
            bool unread = false;
            const bool fromVentilator = channel.source == &ventilator;
            if (fromVentilator && !call.ventilator) {
                channel.block.clear();
                records.push_back({descriptors[i].deviceType, channel.code, 0, 0, nullptr});
                continue;
            }
            if (fromVentilator
                    ? !onNight->Read(static_cast<std::uint32_t>(channel.code), channel.rate, channel.filter,
                                     block, context.lost, channel.block, &unread)
                    : !ReadRecordedBlock(*channel.source, channel.code, channel.rate, channel.filter, block,
                                         context.lost, channel.block, &unread)) {
                if (!unread) {
                    tooShort = true; // too short to filter: nothing to feed
                    break;
                }
                QEL_LOG_ERROR("Respiration: channel %d cannot be read at %d ms; the earlier events stay",
                              channel.code, block.start);
                return CannotRead(context, AutoPass::Respiration, channel.code);
            }
            records.push_back({descriptors[i].deviceType, channel.code, 0,
                               static_cast<int>(channel.block.size()), channel.block.data()});
            if (channel.rate > 0)
                longestMs =
                    std::max(longestMs, 1000.0 * static_cast<double>(channel.block.size()) / channel.rate);
        }
        if (tooShort)
            continue;
        if (spo2) {
            const int rate = SamplesPerSecond(recording, kSpo2Channel);
            PassFilter unfiltered;
            if (!ReadRecordedBlock(recording, kSpo2Channel, rate, unfiltered, block, context.lost,
                                   spo2Samples)) {
                QEL_LOG_ERROR("Respiration: SpO2 cannot be read at %d ms; the earlier events stay",
                              block.start);
                return CannotRead(context, AutoPass::Respiration, kSpo2Channel);
            }
            records.push_back({context.deviceType, kSpo2Channel, 0, static_cast<int>(spo2Samples.size()),
                               spo2Samples.data()});
            if (rate > 0)
                longestMs = std::max(longestMs, 1000.0 * static_cast<double>(spo2Samples.size()) / rate);
        }
        placed.push_back({detectorMs, RecordedClock{context.lost, FirstSampleAt(recording, block.start)}});
        detectorMs += longestMs > 0.0 ? std::llround(longestMs) : kBlockMs;
        int found = 0;
        const RespEvent* results =
            api.Analyze(detector.get(), records.data(), static_cast<int>(records.size()), &found);
        for (int i = 0; results != nullptr && i < found; ++i) {
            const int subtype = RespirationSubtype(results[i].kind);
            if (results[i].valid == 0 || subtype == 0)
                continue;
            // The call the event lies in places it on the night.
            const auto in =
                std::upper_bound(placed.begin(), placed.end(), results[i].offset,
                                 [](long long offset, const Placed& p) { return offset < p.detectorMs; });
            const Placed& at = in == placed.begin() ? placed.front() : *std::prev(in);
            events.push_back(at.clock.Event(static_cast<int>(results[i].offset - at.detectorMs),
                                            results[i].duration, subtype));
        }
    }
    if (ReplaceAutoEvents(db, context.Recorded(shortestMs), kRespirationType, firstFlow, false, events,
                          [](CStudyDatabase& d) {
                              return d.ExecuteSql(
                                  "DELETE FROM EventsLogTable WHERE EventsLog_EventTypeNum = ? AND "
                                  "EventsLog_ConfirmedFlag = 0",
                                  {kRespirationType});
                          }) != 1) {
        QEL_LOG_ERROR("Respiration: the events could not be stored; the earlier events stay");
        return NotStored(context, AutoPass::Respiration);
    }
    return PassOutcome::Done;
}

} // namespace QEL::VY7::Analysis::Auto
