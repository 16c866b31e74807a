#pragma once
// The SpO2 desaturation rule page: the SpO2 sub-types' display, the drop and
// the shortest and longest desaturation.

#include "suitecommon/rules/CRulePageBase.h"
#include "suitecommon/rules/CSpO2DesatRuleLogic.h"

namespace QEL::VY7::Common::Rules {

class SUITECOMMON_EXPORT CSpO2DesatRulePage : public CRulePageBase {
    Q_OBJECT
public:
    CSpO2DesatRulePage(unsigned model, const std::filesystem::path& dbPath, CAnalysisRules* rules,
                       CIAnalysisRuleHandler* handler, QEL::UI::CBalloonTip* balloon,
                       QWidget* parent = nullptr);
    ~CSpO2DesatRulePage() override;

    void OnInitPage() override;
    bool OnApply() override;
    void UpdateUI() override;
    CSpO2DesatRuleLogic& PageLogic() { return m_logic; }

protected:
    CRulePageLogic& Logic() override { return m_logic; }

private:
    CSpO2DesatRuleLogic m_logic;
};

} // namespace QEL::VY7::Common::Rules
