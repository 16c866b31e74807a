/*
 * Checks the caller's channel descriptions and turns them into the sensors, rates and rules the
 * detector works with. From refuses bad counts, bad rates and a setup without flow, but replaces
 * unusable thresholds and times by defaults. It sorts channels into flow and effort first, because
 * the choice of sensors depends on which flow channels are there.
 */
#include "detection/respdetect/internal/CRespSettings.h"

#include <algorithm>

namespace QEL::RespDetect {

namespace {

// Both thresholds are the percentage of the baseline that remains, not the fall: 70 means
// breathing reduced to 70 % or less.
constexpr int kDefaultHyp = 70;
constexpr int kDefaultApn = 10;
constexpr int kDefaultMinSeconds = 10;
constexpr int kDefaultMaxSeconds = 150;
constexpr int kDefaultOdPercent = 4;
constexpr int kDefaultMinOdSeconds = 5;
constexpr int kDefaultMaxOdSeconds = 180;

bool RateAllowed(int rate) {
    return rate >= 1 && rate <= CRespSettings::kMaxRate;
}

RespRules RulesOf(const RespChannelDesc& d) {
    int hyp = d.hypDrop >= 1 && d.hypDrop <= 99 ? d.hypDrop : kDefaultHyp;
    int apn = d.apnDrop >= 1 && d.apnDrop <= 99 ? d.apnDrop : kDefaultApn;
    // Both go back together, so that the pair stays in order. A hypDrop of 5 with an unusable
    // apnDrop gives 10 > 5 and ends as 70 and 10.
    if (apn > hyp) {
        hyp = kDefaultHyp;
        apn = kDefaultApn;
    }
    // Tenths of a second: 1 to 300 s.
    int minS = d.minTimeTenth >= 10 && d.minTimeTenth <= 3000 ? d.minTimeTenth : kDefaultMinSeconds * 10;
    int maxS = d.maxTimeTenth >= 10 && d.maxTimeTenth <= 3000 ? d.maxTimeTenth : kDefaultMaxSeconds * 10;
    if (minS > maxS) {
        minS = kDefaultMinSeconds * 10;
        maxS = kDefaultMaxSeconds * 10;
    }
    // Percent become fractions and tenths become seconds: the defaults give 0.1, 0.7, 10 s and 150
    // s.
    return {apn / 100.0, hyp / 100.0, minS / 10.0, maxS / 10.0};
}

AnalysisCore::DesaturationRules Spo2RulesOf(const RespSpo2Desc& d) {
    const auto secondsOk = [](int ms) { return ms >= 1000 && ms <= 300000; };
    AnalysisCore::DesaturationRules rules;
    rules.dropPercent = d.odPercent >= 1 && d.odPercent <= 10 ? d.odPercent : kDefaultOdPercent;
    rules.minSeconds = secondsOk(d.minOdMs) ? d.minOdMs / 1000.0 : kDefaultMinOdSeconds;
    rules.maxSeconds = secondsOk(d.maxOdMs) ? d.maxOdMs / 1000.0 : kDefaultMaxOdSeconds;
    // A valid minimum can clash with a default maximum: 200000 ms with an unusable maxOdMs gives
    // 200 > 180, so both return to 5 and 180.
    if (rules.minSeconds > rules.maxSeconds) {
        rules.minSeconds = kDefaultMinOdSeconds;
        rules.maxSeconds = kDefaultMaxOdSeconds;
    }
    return rules;
}

} // namespace

bool CRespSettings::IsFlow(int code) {
    return code == Channels::kPressure || code == Channels::kThermistor || code == Channels::kVentilatorFlow;
}

bool CRespSettings::IsEffort(int code) {
    return code == Channels::kChest || code == Channels::kAbdomen || code == Channels::kBelt;
}

std::optional<CRespSettings> CRespSettings::From(const RespChannelDesc* channels, int count,
                                                 const RespSpo2Desc* spo2) {
    if (channels == nullptr || count < 1 || count > kMaxChannels) {
        return std::nullopt;
    }
    CRespSettings s;
    const RespChannelDesc* firstFlow = nullptr;
    std::vector<RespChannel> flow;
    std::vector<RespChannel> effort;
    for (int i = 0; i < count; ++i) {
        const RespChannelDesc& d = channels[i];
        // Checked before the code is looked at, so a bad rate refuses the settings even on an
        // unknown or repeated channel, which would otherwise just be skipped.
        if (!RateAllowed(d.rate)) {
            return std::nullopt;
        }
        const bool known = IsFlow(d.channel) || IsEffort(d.channel);
        const bool seen = std::any_of(flow.begin(), flow.end(),
                                      [&](const RespChannel& c) { return c.code == d.channel; }) ||
                          std::any_of(effort.begin(), effort.end(),
                                      [&](const RespChannel& c) { return c.code == d.channel; });
        if (!known || seen) {
            continue;
        }
        if (IsFlow(d.channel)) {
            // The first flow channel in the caller's order supplies the rules, even if another one
            // is chosen as sensor below.
            firstFlow = firstFlow == nullptr ? &d : firstFlow;
            flow.push_back({d.channel, d.rate});
        } else {
            effort.push_back({d.channel, d.rate});
        }
    }
    if (firstFlow == nullptr) {
        return std::nullopt;
    }
    if (spo2 != nullptr && spo2->rate != -1 && !RateAllowed(spo2->rate)) {
        return std::nullopt;
    }
    s.m_rules = RulesOf(*firstFlow);
    const auto has = [&](int code) {
        return std::any_of(flow.begin(), flow.end(), [&](const RespChannel& c) { return c.code == code; });
    };
    // Ventilator flow, when present, serves for both. Otherwise the thermistor is preferred for
    // apneas and pressure for hypopneas, and either one alone does both.
    if (has(Channels::kVentilatorFlow)) {
        s.m_apneaSensor = s.m_hypopneaSensor = Channels::kVentilatorFlow;
    } else {
        s.m_apneaSensor = has(Channels::kThermistor) ? Channels::kThermistor : Channels::kPressure;
        s.m_hypopneaSensor = has(Channels::kPressure) ? Channels::kPressure : Channels::kThermistor;
    }
    // Flow channels that serve neither purpose are left out, so they get no tracker and RateOf
    // gives 0 for them.
    for (const RespChannel& c : flow) {
        if (c.code == s.m_apneaSensor || c.code == s.m_hypopneaSensor) {
            s.m_channels.push_back(c);
        }
    }
    for (const RespChannel& c : effort) {
        s.m_channels.push_back(c);
        s.m_effort.push_back(c.code);
    }
    if (spo2 != nullptr) {
        s.m_spo2 = Spo2RulesOf(*spo2);
        // A rate of -1 means one sample per second.
        s.m_spo2Rate = spo2->rate == -1 ? 1 : spo2->rate;
    }
    return s;
}

int CRespSettings::RateOf(int code) const {
    for (const RespChannel& c : m_channels) {
        if (c.code == code) {
            return c.rate;
        }
    }
    return 0;
}

} // namespace QEL::RespDetect
