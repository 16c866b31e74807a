#pragma once
// The respiration rule page: the respiratory sub-types' display, the apnea
// and hypopnea thresholds, the event durations, SpO2 inclusion and the
// respiratory channel boxes.

#include "suitecommon/rules/CRespiratoryRuleLogic.h"
#include "suitecommon/rules/CRulePageBase.h"

class QCheckBox;

namespace QEL::VY7::Common::Rules {

class SUITECOMMON_EXPORT CRespiratoryRulePage : public CRulePageBase {
    Q_OBJECT
public:
    CRespiratoryRulePage(unsigned model, const std::filesystem::path& dbPath, CAnalysisRules* rules,
                         CIAnalysisRuleHandler* handler, QEL::UI::CBalloonTip* balloon,
                         QWidget* parent = nullptr);
    ~CRespiratoryRulePage() override;

    void OnInitPage() override;
    bool OnApply() override;
    void UpdateUI() override;
    CRespiratoryRuleLogic& PageLogic() { return m_logic; }

protected:
    CRulePageLogic& Logic() override { return m_logic; }

private:
    CRespiratoryRuleLogic m_logic;
    QCheckBox* m_spo2 = nullptr;
};

} // namespace QEL::VY7::Common::Rules
