/*
 * Turns one block of samples per channel into the respiratory events that can be decided so far.
 * SetParams builds the trackers and must succeed before Analyze accepts anything. Analyze feeds
 * the trackers and the SpO2 series, giving a gap to those without samples so that their clocks
 * move on too, and then lets the event finder scan from m_resume. Trackers, SpO2 and m_resume
 * carry over between calls.
 */
#include "detection/respdetect/internal/CRespDetector.h"

#include "detection/analysiscore/CChannelClock.h"
#include "detection/analysiscore/CDesaturationFinder.h"
#include "detection/respdetect/internal/CRespEventFinder.h"

#include <algorithm>
#include <cmath>

namespace QEL::RespDetect {

namespace {

std::int32_t Ms(double seconds) {
    return static_cast<std::int32_t>(std::llround(seconds * 1000.0));
}

std::int16_t Percent(double value) {
    return static_cast<std::int16_t>(std::clamp(std::lround(value), 0L, 100L));
}

} // namespace

bool CRespDetector::SetParams(const RespChannelDesc* channels, int count, const RespSpo2Desc* spo2) {
    std::optional<CRespSettings> settings = CRespSettings::From(channels, count, spo2);
    if (!settings) {
        return false;
    }
    // Built aside and moved in only once the settings are accepted, so a refusal leaves the
    // running detector as it was.
    std::vector<std::unique_ptr<CBreathTracker>> trackers;
    for (const RespChannel& c : settings->Channels()) {
        trackers.push_back(
            std::make_unique<CBreathTracker>(c.code, c.rate, settings->Rules().hypopneaFraction));
    }
    m_settings = std::move(settings);
    m_trackers = std::move(trackers);
    m_spo2.reset();
    if (m_settings->HasSpo2()) {
        m_spo2.emplace(m_settings->Spo2Rate());
    }
    m_resume = 0.0;
    m_result.clear();
    return true;
}

CBreathTracker* CRespDetector::Tracker(int code) const {
    for (const auto& t : m_trackers) {
        if (t->Channel() == code) {
            return t.get();
        }
    }
    return nullptr;
}

const RespBlockData* CRespDetector::RecordOf(const RespBlockData* records, int count, int code) const {
    // With duplicate codes the first record counts and later ones are ignored.
    for (int i = 0; i < count; ++i) {
        if (records[i].channel == code) {
            return &records[i];
        }
    }
    return nullptr;
}

bool CRespDetector::Acceptable(const RespBlockData* records, int count) const {
    // Null is fine with a count of 0: every channel then gets a gap.
    if (count < 0 || count > kMaxRecords || (records == nullptr && count > 0)) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        const int code = records[i].channel;
        // The settings' channel list holds flow and effort only, so the SpO2 rate comes
        // separately. A code without a rate gives 0 and skips the length check. At 32 Hz the limit
        // is 32 * 86400 = 2764800 samples.
        const int rate = code == Channels::kSpo2 && m_settings->HasSpo2() ? m_settings->Spo2Rate()
                                                                          : m_settings->RateOf(code);
        if (records[i].count < 0 || (rate > 0 && records[i].count > rate * kLongestBlockSeconds)) {
            return false;
        }
    }
    return true;
}

bool CRespDetector::Analyze(const RespBlockData* records, int count) {
    if (!IsSet() || !Acceptable(records, count)) {
        return false;
    }
    m_result.clear();
    const auto samplesOf = [&](int code) -> const RespBlockData* {
        const RespBlockData* r = RecordOf(records, count, code);
        return r != nullptr && r->count > 0 && r->samples != nullptr ? r : nullptr;
    };

    // How long this call lasts, from the records that brought samples.
    std::vector<double> seconds;
    for (const auto& t : m_trackers) {
        if (const RespBlockData* r = samplesOf(t->Channel())) {
            seconds.push_back(r->count / t->Rate());
        }
    }
    if (m_spo2) {
        if (const RespBlockData* r = samplesOf(Channels::kSpo2)) {
            seconds.push_back(static_cast<double>(r->count) / m_spo2->Rate());
        }
    }
    const double callSeconds =
        AnalysisCore::CChannelClock::CallSeconds(seconds.data(), static_cast<int>(seconds.size()));

    bool shortFlowBlock = false;
    for (const auto& t : m_trackers) {
        const RespBlockData* r = samplesOf(t->Channel());
        if (r == nullptr) {
            t->AppendGap(callSeconds);
            continue;
        }
        t->Append(r->samples, r->count);
        const bool flow =
            t->Channel() == m_settings->ApneaSensor() || t->Channel() == m_settings->HypopneaSensor();
        // Only a flow sensor that brought samples can mark the end of the data by a short block.
        // The 1e-6 keeps rounding in the division from making a block of exactly the pass length
        // look short.
        shortFlowBlock =
            shortFlowBlock ||
            (flow && r->count / t->Rate() < AnalysisCore::CChannelClock::kPassBlockSeconds - 1e-6);
    }
    if (m_spo2) {
        if (const RespBlockData* r = samplesOf(Channels::kSpo2)) {
            m_spo2->Append(r->samples, r->count);
        } else {
            m_spo2->AppendGap(callSeconds);
        }
    }
    // Every tracker is flushed, effort included, since the finder looks no further than the
    // earliest FinalUntil among them.
    if (shortFlowBlock) {
        for (const auto& t : m_trackers) {
            t->Finish();
        }
    }

    CRespEventFinder::Inputs in;
    in.apneaSensor = Tracker(m_settings->ApneaSensor());
    in.hypopneaSensor = Tracker(m_settings->HypopneaSensor());
    for (int code : m_settings->EffortChannels()) {
        in.effort.push_back(Tracker(code));
    }
    std::vector<AnalysisCore::Desaturation> desaturations;
    if (m_spo2) {
        // The whole series is searched again on each call. The vector must outlive Decide, which
        // gets only a pointer to it; without SpO2 that pointer stays null and hypopneas need no
        // desaturation.
        desaturations =
            AnalysisCore::CDesaturationFinder(m_settings->Spo2Rules()).Find(m_spo2->Values(), true);
        in.desaturations = &desaturations;
        in.spo2Until = m_spo2->Seconds();
    }
    in.lastBlock = shortFlowBlock;
    for (const RespFinding& f : CRespEventFinder(m_settings->Rules()).Decide(in, m_resume)) {
        RespEvent e{};
        e.dropPercent = Percent(f.dropPercent);
        e.desatPercent = Percent(f.desatPercent);
        e.kind = static_cast<std::int16_t>(f.kind);
        e.valid = 1;
        e.offset = Ms(f.start);
        // Taken from the rounded end, so that offset plus duration lands exactly on it: 1.0004 s
        // to 2.0006 s gives 1000 and 1001.
        e.duration = Ms(f.end) - e.offset;
        m_result.push_back(e);
    }
    for (const auto& t : m_trackers) {
        // Must follow Decide, which moves m_resume. With m_resume at 1000 s, what ended before 670
        // s is forgotten.
        t->DropBefore(m_resume - kHistorySeconds);
    }
    return true;
}

} // namespace QEL::RespDetect
