/*
 * Builds one table that sets this program's limits for each rule column beside those of
 * SuiteCommon's editor. RuleLimits creates it on first use and keeps it for the life of the
 * program, and LimitOf picks a row by the enum's value. The page models check typed values against
 * low and high of these rows.
 */
#include "analysis/autoanalysis/sheets/RuleLimits.h"

#include "suitecommon/rules/CECGEventRuleLogic.h"
#include "suitecommon/rules/CPLMEventRuleLogic.h"
#include "suitecommon/rules/CRespiratoryRuleLogic.h"
#include "suitecommon/rules/CSpO2DesatRuleLogic.h"
#include "suitecommon/rules/CSubTypeRuleLogic.h"

namespace QEL::VY7::Analysis::Auto::Sheets {

namespace {

using Common::Rules::CECGEventRuleLogic;
using Common::Rules::CPLMEventRuleLogic;
using Common::Rules::CRespiratoryRuleLogic;
using Common::Rules::CSpO2DesatRuleLogic;
using Common::Rules::CSubTypeRuleLogic;

// Takes this program's limits as numbers and the other editor's from the field description passed
// in, so a change in SuiteCommon's field table shows up here without an edit.
template <typename Spec>
RuleLimit Row(RuleColumn column, const char* table, const char* name, int low, int high, const Spec& other) {
    return {column, table, name, low, high, other.low, other.high};
}

// The rows must stand in the order of RuleColumn, because LimitOf uses the enum value as the
// index: SpO2Drop is value 5 and must be the sixth row. A new column needs its enumerator and its
// row at the same place.
std::vector<RuleLimit> Build() {
    using R = CRespiratoryRuleLogic;
    using S = CSpO2DesatRuleLogic;
    using E = CECGEventRuleLogic;
    using P = CPLMEventRuleLogic;
    const char* resp = "RuleRespirationTable";
    const char* spo2 = "RuleSpo2Table";
    const char* ecg = "RuleECGTable";
    const char* leg = "RuleLegMovementTable";
    return {
        Row(RuleColumn::ApneaDrop, resp, "APNDropThresh", 1, 99, R::Spec(R::Apnea)),
        Row(RuleColumn::HypopneaDrop, resp, "HYPDropThresh", 1, 99, R::Spec(R::Hypopnea)),
        Row(RuleColumn::RespMinTime, resp, "MinTime", 1, 300, R::Spec(R::MinTime)),
        Row(RuleColumn::RespMaxTime, resp, "MaxTime", 1, 300, R::Spec(R::MaxTime)),
        {RuleColumn::SnoreSensibility, "RuleSnoreTable", "Sensibility", 10, 100,
         CSubTypeRuleLogic::kSensitivityMin, CSubTypeRuleLogic::kSensitivityMax},
        Row(RuleColumn::SpO2Drop, spo2, "ODPercent", 1, 10, S::Spec(S::Drop)),
        Row(RuleColumn::SpO2MinTime, spo2, "MinODSecond", 1, 300, S::Spec(S::MinTime)),
        Row(RuleColumn::SpO2MaxTime, spo2, "MaxODSecond", 1, 300, S::Spec(S::MaxTime)),
        Row(RuleColumn::Tachycardia, ecg, "Tachycardia", 70, 300, E::Spec(E::Tachycardia)),
        Row(RuleColumn::Bradycardia, ecg, "Bradycardia", 30, 60, E::Spec(E::Bradycardia)),
        Row(RuleColumn::HeartPause, ecg, "HeartPause", 2, 10, E::Spec(E::Pause)),
        Row(RuleColumn::InsistBeat, ecg, "InsistBeat", 2, 300, E::Spec(E::Beats)),
        Row(RuleColumn::HeartRate, ecg, "HeartRate", 70, 300, E::Spec(E::HeartRate)),
        Row(RuleColumn::WaveWidth, ecg, "WaveWidth", 10, 500, E::Spec(E::QrsWidth)),
        Row(RuleColumn::LegSensibility, leg, "Sensibility", 1, 100, P::Spec(P::Sensitivity)),
        Row(RuleColumn::LegSingleMin, leg, "SingleMinTime", 100, 10000, P::Spec(P::SingleMin)),
        Row(RuleColumn::LegSingleMax, leg, "SingleMaxTime", 100, 10000, P::Spec(P::SingleMax)),
        Row(RuleColumn::LegPlmsMin, leg, "PLMSMinTime", 1000, 200000, P::Spec(P::SeriesMin)),
        Row(RuleColumn::LegPlmsMax, leg, "PLMSMaxTime", 1000, 200000, P::Spec(P::SeriesMax)),
        Row(RuleColumn::LegPlmsCount, leg, "PLMSMinNumber", 2, 9, P::Spec(P::MinNumber)),
    };
}

} // namespace

const std::vector<RuleLimit>& RuleLimits() {
    static const std::vector<RuleLimit> limits = Build();
    return limits;
}

// There is no search and no range check; the column must be one of the enumerators that has a row.
const RuleLimit& LimitOf(RuleColumn column) {
    return RuleLimits()[static_cast<std::size_t>(column)];
}

} // namespace QEL::VY7::Analysis::Auto::Sheets
