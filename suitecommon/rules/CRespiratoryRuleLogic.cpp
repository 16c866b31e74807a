/*
 * Keeps the respiration settings in three stages: the edit texts as typed, the integers accepted
 * by Check, and the shared rules. Load copies the shared rules into the first two, Check turns the
 * texts into accepted numbers, and SetInfoToSignalDB writes those numbers to the database before
 * it touches the shared rules. A failed write therefore leaves the shared rules as they were, and
 * HasChanged, which compares against them, still reports the edits. SetInfoToSignalDB relies on
 * Check having passed first, an order that Apply in the base class keeps.
 */
#include "suitecommon/rules/CRespiratoryRuleLogic.h"

#include "studystore/CEventWaveSelectDao.h"
#include "studystore/CRuleResEventDao.h"
#include "suitecommon/review/CAnalysisRules.h"

namespace QEL::VY7::Common::Rules {

const CRespiratoryRuleLogic::FieldSpec& CRespiratoryRuleLogic::Spec(Field field) {
    // Rows are picked by the numeric value of Field, so their order must match the enum:
    // Spec(MinTime) reads index 2, the first row with 8 to 300. The last number limits the typed
    // length; three characters are enough for 300.
    static const FieldSpec specs[] = {
        {kApneaEdit, "RULE_RESPIRATION_IDC_STATIC_APN_THRESH", 1, 90, 2},
        {kHypopneaEdit, "RULE_RESPIRATION_IDC_STATIC_HYP_THRESH", 1, 90, 2},
        {kMinEdit, "RULE_RESPIRATION_IDC_STATIC_MIN_DURATION", 8, 300, 3},
        {kMaxEdit, "RULE_RESPIRATION_IDC_STATIC_MAX_DURATION", 8, 300, 3},
    };
    return specs[field];
}

int CRespiratoryRuleLogic::RuleValue(Field field) const {
    const auto& rule = Rules()->m_ruleRes;
    switch (field) {
        case Apnea:
            return rule.APNDropThresh;
        case Hypopnea:
            return rule.HYPDropThresh;
        case MinTime:
            return rule.MinTime;
        default:
            return rule.MaxTime;
    }
}

void CRespiratoryRuleLogic::Load() {
    m_grid.Fill(Rules()->m_resSubTypes);
    m_channels.Fill(Rules()->m_resWaveSelect, CChannelBoxes::Layout::FlowFirst);
    for (const Field field : {Apnea, Hypopnea, MinTime, MaxTime}) {
        m_accepted[field] = RuleValue(field);
        m_texts[field] = std::to_string(m_accepted[field]);
    }
    m_includeSpO2 = Rules()->m_ruleRes.IncludeSPO2Flag == 1;
}

bool CRespiratoryRuleLogic::Check() {
    if (!CheckLabels(m_grid, kGridId))
        return false;
    std::array<int, 4> values{};
    const auto check = [&](Field field) {
        const FieldSpec& spec = Spec(field);
        return CheckInt(m_texts[field], spec.edit, spec.caption, spec.low, spec.high, values[field]);
    };
    if (!check(Apnea) || !check(Hypopnea))
        return false;
    // Equal thresholds pass: 30 and 30 are accepted, while 40 and 30 are refused with the balloon
    // at the apnea edit.
    if (values[Apnea] > values[Hypopnea]) {
        if (Surface() != nullptr)
            Surface()->ShowControlBalloon(kApneaEdit, Spec(Apnea).caption,
                                          "ANALYSIS_APN_DROP_VALUE_MUST_NO_MORE_THAN_HYP_DROP_VALUE");
        return false;
    }
    if (!check(MinTime) || !check(MaxTime))
        return false;
    if (values[MinTime] > values[MaxTime]) {
        if (Surface() != nullptr)
            Surface()->ShowControlBalloon(kMinEdit, Spec(MinTime).caption,
                                          "ANALYSIS_MIN_DURATION_TIME_MUST_NO_MORE_THAN_MAX_DURATION_TIME");
        return false;
    }
    // Reached only when all four numbers and both pairs hold, so a refused page keeps the
    // previously accepted set whole.
    m_accepted = values;
    return true;
}

bool CRespiratoryRuleLogic::HasChanged() const {
    if (m_grid.Changed() || m_channels.Changed())
        return true;
    for (const Field field : {Apnea, Hypopnea, MinTime, MaxTime}) {
        int value = 0;
        // Text that does not parse counts as a change, so clearing an edit marks the page
        // modified.
        if (!ParseInt(m_texts[field], value) || value != RuleValue(field))
            return true;
    }
    // The same test as in Load, so a stored flag of 2 shows as off without marking the page
    // modified.
    return m_includeSpO2 != (Rules()->m_ruleRes.IncludeSPO2Flag == 1);
}

bool CRespiratoryRuleLogic::SetInfoToSignalDB(const std::filesystem::path& path) {
    CAnalysisRules& rules = *Rules();
    WriteChain chain(path);
    bool display = false;
    if (!WriteSubTypes(chain, m_grid, kMainType, display)) {
        chain.Rollback();
        return false;
    }
    Entity::RuleRes rule = rules.m_ruleRes;
    rule.APNDropThresh = m_accepted[Apnea];
    rule.HYPDropThresh = m_accepted[Hypopnea];
    rule.MinTime = m_accepted[MinTime];
    rule.MaxTime = m_accepted[MaxTime];
    rule.IncludeSPO2Flag = m_includeSpO2 ? 1 : 0;
    const Entity::RuleRes& before = rules.m_ruleRes;
    const bool ruleChanged = rule.APNDropThresh != before.APNDropThresh ||
                             rule.HYPDropThresh != before.HYPDropThresh || rule.MinTime != before.MinTime ||
                             rule.MaxTime != before.MaxTime || rule.IncludeSPO2Flag != before.IncludeSPO2Flag;
    // The rule row is left alone when only labels, colours or channels were edited.
    if (ruleChanged) {
        if (!chain.UpdateRow<DAL::CRuleResEventDao>(rule, before))
            return false;
    }
    const bool channels = m_channels.Changed();
    if (channels) {
        auto* dao = chain.Next<DAL::CEventWaveSelectDao>();
        if (dao == nullptr || dao->UpdateWaveSelectInfo(m_channels.Applied(rules.m_resWaveSelect)) != 1) {
            chain.Rollback();
            return false;
        }
    }

    // Everything is written: the shared rules follow, then the handler.
    CommitSubTypes(m_grid, kMainType);
    // Until here `before` still refers to the old values in this object, which the comparison and
    // UpdateRow need.
    rules.m_ruleRes = rule;
    if (channels) {
        rules.m_resWaveSelect = m_channels.Applied(rules.m_resWaveSelect);
        m_channels.Commit();
    }
    // Sent last, so a handler that reads the shared rules meets the new values.
    if (display)
        DisplayChanged(kDisplayCode);
    return true;
}

} // namespace QEL::VY7::Common::Rules
