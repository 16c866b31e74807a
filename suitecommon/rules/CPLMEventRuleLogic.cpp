/*
 * Turns the leg-movement rule into edit texts, checks them and writes the result back. Load fills
 * the texts and the accepted values from the shared rules, Check replaces the accepted values once
 * all six fields pass, and SetInfoToSignalDB saves the accepted values, not the texts. A
 * successful Check must therefore come between an edit and its save. The shared rules change only
 * after the database writes have succeeded.
 */
#include "suitecommon/rules/CPLMEventRuleLogic.h"

#include "studystore/CEventWaveSelectDao.h"
#include "studystore/CRuleLMEventDao.h"
#include "suitecommon/review/CAnalysisRules.h"

#include <cstdio>

namespace QEL::VY7::Common::Rules {

namespace {

constexpr CPLMEventRuleLogic::Field kFields[] = {
    CPLMEventRuleLogic::Sensitivity, CPLMEventRuleLogic::SingleMin, CPLMEventRuleLogic::SingleMax,
    CPLMEventRuleLogic::MinNumber,   CPLMEventRuleLogic::SeriesMin, CPLMEventRuleLogic::SeriesMax};

} // namespace

// The enum value is the index into the table, so the rows must stay in the order of Field.
const CPLMEventRuleLogic::FieldSpec& CPLMEventRuleLogic::Spec(Field field) {
    static const FieldSpec specs[] = {
        {7142, 7143, 7144, "RULE_LEG_MOVEMENT_IDC_STATIC_LEG_SENSITIVITY", nullptr, 1, 100, 3, false},
        {7145, 7146, 7147, "RULE_LEG_MOVEMENT_IDC_STATIC_MIN_DURATION", "PublicText_SECOND", 500, 10000, 4,
         true},
        {7150, 7148, 7149, "RULE_LEG_MOVEMENT_IDC_STATIC_MAX_DURATION", "PublicText_SECOND", 500, 10000, 4,
         true},
        {7152, 7151, 7156, "RULE_LEG_MOVEMENT_IDC_STATIC_MIN_NUMBER", "PublicText_TIME", 4, 9, 1, false},
        {7155, 7153, 7157, "RULE_LEG_MOVEMENT_IDC_STATIC_PLMS_MIN_DURATION", "PublicText_SECOND", 5000, 90000,
         3, true},
        {7159, 7154, 7158, "RULE_LEG_MOVEMENT_IDC_STATIC_PLMS_MAX_DURATION", "PublicText_SECOND", 5000, 90000,
         3, true},
    };
    return specs[field];
}

// The single-movement limits need a decimal, because 500 / 1000 in whole numbers would show 0
// instead of 0.5. The series limits are whole seconds: 5000 and 90000 give "[5, 90]".
std::string CPLMEventRuleLogic::IntervalText(Field field) {
    const FieldSpec& spec = Spec(field);
    char text[48];
    if (field == SingleMin || field == SingleMax)
        std::snprintf(text, sizeof text, "[%.1f, %.1f]", spec.low / 1000.0, spec.high / 1000.0);
    else if (spec.seconds)
        std::snprintf(text, sizeof text, "[%d, %d]", spec.low / 1000, spec.high / 1000);
    else
        std::snprintf(text, sizeof text, "[%d, %d]", spec.low, spec.high);
    return text;
}

// Reads the shared rules, so it returns the old value until a save has replaced m_ruleLM.
int CPLMEventRuleLogic::RuleValue(Field field) const {
    const auto& rule = Rules()->m_ruleLM;
    switch (field) {
        case Sensitivity:
            return rule.Sensibility;
        case SingleMin:
            return rule.SingleMinTime;
        case SingleMax:
            return rule.SingleMaxTime;
        case MinNumber:
            return rule.PLMSMinNumber;
        case SeriesMin:
            return rule.PLMSMinTime;
        default:
            return rule.PLMSMaxTime;
    }
}

// Only converts: "2.3" in a duration gives 2300, "4" in MinNumber gives 4. The range is left to
// CheckField.
bool CPLMEventRuleLogic::StoredValue(Field field, const std::string& text, int& value) {
    return Spec(field).seconds ? ParseMilliseconds(text, value) : ParseInt(text, value);
}

void CPLMEventRuleLogic::Load() {
    m_grid.Fill(Rules()->m_legSubTypes);
    m_channels.Fill(Rules()->m_legWaveSelect, CChannelBoxes::Layout::Pairs);
    for (const Field field : kFields) {
        // With the accepted values starting from the rule, a save without any edit finds no rule
        // change to write.
        m_accepted[field] = RuleValue(field);
        const int value = m_accepted[field];
        if (field == SingleMin || field == SingleMax)
            m_texts[field] = FormatSeconds(value);
        else if (Spec(field).seconds)
            // Whole seconds as whole numbers; anything finer keeps its milliseconds.
            m_texts[field] = value % 1000 == 0 ? std::to_string(value / 1000) : FormatSeconds(value);
        else
            m_texts[field] = std::to_string(value);
    }
}

// Sets `value` only on success. A failure puts the allowed interval at the edit; without a surface
// it is still a failure, just a silent one.
bool CPLMEventRuleLogic::CheckField(Field field, int& value) const {
    const FieldSpec& spec = Spec(field);
    int parsed = 0;
    if (StoredValue(field, m_texts[field], parsed) && parsed >= spec.low && parsed <= spec.high) {
        value = parsed;
        return true;
    }
    if (Surface() != nullptr)
        Surface()->ShowControlText(spec.edit, spec.caption, {"ANALYSIS_EFFECTIVE_INTERVAL"},
                                   IntervalText(field));
    return false;
}

// Stops at the first problem, so one message is shown at a time. The values are collected locally,
// and m_accepted keeps its earlier contents if any test fails.
bool CPLMEventRuleLogic::Check() {
    if (!CheckLabels(m_grid, kGridId))
        return false;
    std::array<int, kFieldCount> values{};
    // Shows the "less than" message at edit `at`; its constant false lets the caller return it
    // directly.
    const auto relation = [this](Field at, Field title, Field less, Field more) {
        if (Surface() != nullptr)
            Surface()->ShowControlText(Spec(at).edit, Spec(title).caption,
                                       {Spec(less).caption, "ANALYSIS_RELATION_LESS", Spec(more).caption},
                                       "");
        return false;
    };
    if (!CheckField(Sensitivity, values[Sensitivity]) || !CheckField(SingleMin, values[SingleMin]) ||
        !CheckField(SingleMax, values[SingleMax]))
        return false;
    // Both values are known to be valid numbers here. Equal values pass: 500 and 500 is accepted.
    if (values[SingleMin] > values[SingleMax])
        return relation(SingleMin, SingleMax, SingleMin, SingleMax);
    if (!CheckField(MinNumber, values[MinNumber]) || !CheckField(SeriesMin, values[SeriesMin]) ||
        !CheckField(SeriesMax, values[SeriesMax]))
        return false;
    if (values[SeriesMin] > values[SeriesMax])
        return relation(SeriesMin, SeriesMin, SeriesMin, SeriesMax);
    m_accepted = values;
    return true;
}

// Compares values, not texts, so "2.30" for a stored 2300 is no change. A text that cannot be read
// counts as one.
bool CPLMEventRuleLogic::HasChanged() const {
    if (m_grid.Changed() || m_channels.Changed())
        return true;
    for (const Field field : kFields) {
        int value = 0;
        if (!StoredValue(field, m_texts[field], value) || value != RuleValue(field))
            return true;
    }
    return false;
}

bool CPLMEventRuleLogic::SetInfoToSignalDB(const std::filesystem::path& path) {
    CAnalysisRules& rules = *Rules();
    WriteChain chain(path);
    bool display = false;
    if (!WriteSubTypes(chain, m_grid, kMainType, display)) {
        chain.Rollback();
        return false;
    }
    // Starts from a copy, so members of the rule that this page does not edit keep their values.
    Entity::RuleLM rule = rules.m_ruleLM;
    rule.Sensibility = m_accepted[Sensitivity];
    rule.SingleMinTime = m_accepted[SingleMin];
    rule.SingleMaxTime = m_accepted[SingleMax];
    rule.PLMSMinNumber = m_accepted[MinNumber];
    rule.PLMSMinTime = m_accepted[SeriesMin];
    rule.PLMSMaxTime = m_accepted[SeriesMax];
    bool ruleChanged = false;
    // RuleValue still gives the old values here; this comparison has to stay ahead of the
    // assignment to m_ruleLM.
    for (const Field field : kFields)
        ruleChanged = ruleChanged || m_accepted[field] != RuleValue(field);
    if (ruleChanged) {
        if (!chain.UpdateRow<DAL::CRuleLMEventDao>(rule, rules.m_ruleLM))
            return false;
    }
    // Taken before Commit and used for the write, the update in memory and the notice, so the
    // three agree.
    const bool channels = m_channels.Changed();
    if (channels) {
        auto* dao = chain.Next<DAL::CEventWaveSelectDao>();
        // Any result but 1 counts as a failure and rolls back the chain, which also holds the
        // sub-type and rule writes.
        if (dao == nullptr || dao->UpdateWaveSelectInfo(m_channels.Applied(rules.m_legWaveSelect)) != 1) {
            chain.Rollback();
            return false;
        }
    }

    // No step below can refuse the save any more. A return further up leaves the shared rules as
    // they were, so the page still counts as changed.
    CommitSubTypes(m_grid, kMainType);
    rules.m_ruleLM = rule;
    if (channels) {
        rules.m_legWaveSelect = m_channels.Applied(rules.m_legWaveSelect);
        m_channels.Commit();
    }
    // Notices go out last, when the shared rules hold the new values. A change of the six numbers
    // alone sends neither.
    if (display)
        DisplayChanged(kDisplayCode);
    if (channels)
        WaveChanged(kWaveCode);
    return true;
}

} // namespace QEL::VY7::Common::Rules
