/*
 * Holds the ECG event settings as edit texts, checks them and writes them to the database. Load
 * fills the texts from the shared rules, Check turns them into accepted numbers, and
 * SetInfoToSignalDB writes those numbers, not the texts, so Check has to pass first. The shared
 * rules are updated after the writes have succeeded, and the change notices come last.
 */
#include "suitecommon/rules/CECGEventRuleLogic.h"

#include "studystore/CEventWaveSelectDao.h"
#include "studystore/CRuleEcgEventDao.h"
#include "suitecommon/review/CAnalysisRules.h"

namespace QEL::VY7::Common::Rules {

namespace {

constexpr CECGEventRuleLogic::Field kFields[] = {
    CECGEventRuleLogic::Tachycardia, CECGEventRuleLogic::Bradycardia, CECGEventRuleLogic::Pause,
    CECGEventRuleLogic::Beats,       CECGEventRuleLogic::HeartRate,   CECGEventRuleLogic::QrsWidth};

} // namespace

// The table is indexed by the Field value, so its rows must keep the order of the enum. Pause, for
// example, picks the third row: edit 7169, limits 3 to 20, at most two characters.
const CECGEventRuleLogic::FieldSpec& CECGEventRuleLogic::Spec(Field field) {
    static const FieldSpec specs[] = {
        {7162, 7163, 7164, "RULE_ECG_EVENT_IDC_STATIC_TACHYCARDIA_THRESH", "PublicText_HeartRate_Unit_BPM",
         90, 200, 3},
        {7165, 7166, 7167, "RULE_ECG_EVENT_IDC_STATIC_BRADYCARDIA_THRESH", "PublicText_HeartRate_Unit_BPM",
         40, 60, 3},
        {7168, 7169, 7170, "RULE_ECG_EVENT_IDC_STATIC_HEART_PAUSE_THRESH", "PublicText_SECOND", 3, 20, 2},
        {7172, 7173, 7174, "RULE_ECG_EVENT_IDC_STATIC_CONTINUOUS_HEART_BEATS", "PublicText_TIME", 3, 200, 3},
        {7175, 7176, 7177, "RULE_ECG_EVENT_IDC_STATIC_MIN_HEART_RATE", "PublicText_HeartRate_Unit_BPM", 70,
         200, 3},
        {7178, 7179, 7180, "RULE_ECG_EVENT_IDC_STATIC_QRS_WIDTH_THRESH", "PublicText_MSECOND", 50, 500, 3},
    };
    return specs[field];
}

int CECGEventRuleLogic::RuleValue(Field field) const {
    const auto& rule = Rules()->m_ruleEcgEvent;
    switch (field) {
        case Tachycardia:
            return rule.Tachycardia;
        case Bradycardia:
            return rule.Bradycardia;
        case Pause:
            return rule.HeartPause;
        case Beats:
            return rule.InsistBeat;
        case HeartRate:
            return rule.HeartRate;
        // QrsWidth is the one field left for the default branch.
        default:
            return rule.WaveWidth;
    }
}

void CECGEventRuleLogic::Load() {
    m_grid.Fill(Rules()->m_ecgSubTypes);
    m_channel.Fill(Rules()->m_ecgWaveSelect);
    for (const Field field : kFields) {
        m_accepted[field] = RuleValue(field);
        m_texts[field] = std::to_string(m_accepted[field]);
    }
}

bool CECGEventRuleLogic::Check() {
    if (!CheckLabels(m_grid, kGridId))
        return false;
    // Values are collected aside, so a field that fails leaves the previously accepted set whole
    // instead of half replaced.
    std::array<int, kFieldCount> values{};
    for (const Field field : kFields) {
        const FieldSpec& spec = Spec(field);
        if (!CheckInt(m_texts[field], spec.edit, spec.caption, spec.low, spec.high, values[field]))
            return false;
    }
    m_accepted = values;
    return true;
}

bool CECGEventRuleLogic::HasChanged() const {
    if (m_grid.Changed() || m_channel.Changed())
        return true;
    for (const Field field : kFields) {
        int value = 0;
        // A text that does not parse counts as a change; an emptied edit thus differs from the
        // stored rule and does not pass for unchanged.
        if (!ParseInt(m_texts[field], value) || value != RuleValue(field))
            return true;
    }
    return false;
}

bool CECGEventRuleLogic::SetInfoToSignalDB(const std::filesystem::path& path) {
    CAnalysisRules& rules = *Rules();
    WriteChain chain(path);
    bool display = false;
    if (!WriteSubTypes(chain, m_grid, kMainType, display)) {
        chain.Rollback();
        return false;
    }
    // The new values go into a copy, so the shared rule stays as it was when a write fails.
    Entity::RuleEcgEvent rule = rules.m_ruleEcgEvent;
    rule.Tachycardia = m_accepted[Tachycardia];
    rule.Bradycardia = m_accepted[Bradycardia];
    rule.HeartPause = m_accepted[Pause];
    rule.InsistBeat = m_accepted[Beats];
    rule.HeartRate = m_accepted[HeartRate];
    rule.WaveWidth = m_accepted[QrsWidth];
    // RuleValue still reads the old shared rule here, which is why this comparison stands before
    // the assignment below. With no threshold altered, the rule row is not written.
    bool ruleChanged = false;
    for (const Field field : kFields)
        ruleChanged = ruleChanged || m_accepted[field] != RuleValue(field);
    if (ruleChanged) {
        if (!chain.UpdateRow<DAL::CRuleEcgEventDao>(rule, rules.m_ruleEcgEvent))
            return false;
    }
    // Remembered now because Commit makes the selection the saved one, after which Changed would
    // return false and the notice would be lost.
    const bool channel = m_channel.Changed();
    if (channel) {
        auto* dao = chain.Next<DAL::CEventWaveSelectDao>();
        if (dao == nullptr || dao->SetNewMainWave(kMainType, m_channel.SelectedWave()) != 1) {
            chain.Rollback();
            return false;
        }
    }

    CommitSubTypes(m_grid, kMainType);
    rules.m_ruleEcgEvent = rule;
    if (channel)
        m_channel.Commit(rules.m_ecgWaveSelect);
    // Sent once the shared rules hold the new values, so a receiver that reads them gets the
    // applied state.
    if (display)
        DisplayChanged(kDisplayCode);
    if (channel)
        WaveChanged(kWaveCode);
    return true;
}

} // namespace QEL::VY7::Common::Rules
