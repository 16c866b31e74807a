/*
 * Checks and saves the desaturation rule together with the display settings of the SpO2 sub-types.
 * The edits live as raw text in m_texts; Check turns them into numbers in m_accepted, and
 * SetInfoToSignalDB writes those numbers, so a successful Check has to come before each write.
 * Both database writes share one chain, and the shared rules change only after the last of them
 * has succeeded.
 */
#include "suitecommon/rules/CSpO2DesatRuleLogic.h"

#include "studystore/CRuleSpO2EventDao.h"
#include "suitecommon/review/CAnalysisRules.h"

namespace QEL::VY7::Common::Rules {

const CSpO2DesatRuleLogic::FieldSpec& CSpO2DesatRuleLogic::Spec(Field field) {
    // Indexed by Field, so the rows must stay in the order Drop, MinTime, MaxTime.
    static const FieldSpec specs[] = {
        {kDropEdit, "RULE_SPO2_IDC_STATIC_SPO2PERCENTAGE", 2, 10, 2},
        {kMinEdit, "RULE_SPO2_IDC_STATIC_SPO2MINTIME", 1, 300, 3},
        {kMaxEdit, "RULE_SPO2_IDC_STATIC_SPO2MAXTIME", 1, 300, 3},
    };
    return specs[field];
}

int CSpO2DesatRuleLogic::RuleValue(Field field) const {
    const auto& rule = Rules()->m_ruleSpO2;
    return field == Drop ? rule.ODPercent : field == MinTime ? rule.MinODSecond : rule.MaxODSecond;
}

void CSpO2DesatRuleLogic::Load() {
    m_grid.Fill(Rules()->m_spo2SubTypes);
    for (const Field field : {Drop, MinTime, MaxTime}) {
        m_accepted[field] = RuleValue(field);
        m_texts[field] = std::to_string(m_accepted[field]);
    }
}

bool CSpO2DesatRuleLogic::Check() {
    if (!CheckLabels(m_grid, kGridId))
        return false;
    // Collected locally first, so a failed check leaves m_accepted as it was.
    std::array<int, 3> values{};
    for (const Field field : {Drop, MinTime, MaxTime}) {
        const FieldSpec& spec = Spec(field);
        if (!CheckInt(m_texts[field], spec.edit, spec.caption, spec.low, spec.high, values[field]))
            return false;
    }
    // Equal times pass: 10 and 10 is valid, 11 and 10 brings the balloon at the minimum edit.
    if (values[MinTime] > values[MaxTime]) {
        if (Surface() != nullptr)
            Surface()->ShowControlBalloon(
                kMinEdit, Spec(MinTime).caption,
                "ANALYSIS_MIN_SPO2_REDUCE_VALUE_MUST_NO_MORE_THAN_MAX_SPO2_REDUCE_VALUE");
        return false;
    }
    m_accepted = values;
    return true;
}

bool CSpO2DesatRuleLogic::HasChanged() const {
    if (m_grid.Changed())
        return true;
    for (const Field field : {Drop, MinTime, MaxTime}) {
        int value = 0;
        // Compares numbers, not text: "03" equals a stored 3, while blank or unreadable text
        // counts as a change, so that it still reaches Check.
        if (!ParseInt(m_texts[field], value) || value != RuleValue(field))
            return true;
    }
    return false;
}

bool CSpO2DesatRuleLogic::SetInfoToSignalDB(const std::filesystem::path& path) {
    CAnalysisRules& rules = *Rules();
    WriteChain chain(path);
    bool display = false;
    if (!WriteSubTypes(chain, m_grid, kMainType, display)) {
        chain.Rollback();
        return false;
    }
    Entity::RuleSpO2 rule = rules.m_ruleSpO2;
    rule.ODPercent = m_accepted[Drop];
    rule.MinODSecond = m_accepted[MinTime];
    rule.MaxODSecond = m_accepted[MaxTime];
    const Entity::RuleSpO2& before = rules.m_ruleSpO2;
    // The rule row is written only when one of its three values differs; a change in the grid
    // alone leaves it out.
    if (rule.ODPercent != before.ODPercent || rule.MinODSecond != before.MinODSecond ||
        rule.MaxODSecond != before.MaxODSecond) {
        auto* dao = chain.Next<DAL::CRuleSpO2EventDao>();
        if (dao == nullptr || dao->UpdateInfo(rule) != 1) {
            // Undoes the sub-type rows that may already have been written on this chain.
            chain.Rollback();
            return false;
        }
    }
    // From here on nothing can return false, so the catalogue and the rule change together.
    CommitSubTypes(m_grid, kMainType);
    rules.m_ruleSpO2 = rule;
    if (display)
        DisplayChanged(kDisplayCode);
    return true;
}

} // namespace QEL::VY7::Common::Rules
