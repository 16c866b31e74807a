#pragma once
// The leg-movement rule page: the leg-movement sub-types' display, the
// sensitivity, single-movement durations, the periodic-series criteria and
// the leg channel boxes.

#include "suitecommon/rules/CPLMEventRuleLogic.h"
#include "suitecommon/rules/CRulePageBase.h"

namespace QEL::VY7::Common::Rules {

class SUITECOMMON_EXPORT CPLMEventRulePage : public CRulePageBase {
    Q_OBJECT
public:
    CPLMEventRulePage(unsigned model, const std::filesystem::path& dbPath, CAnalysisRules* rules,
                      CIAnalysisRuleHandler* handler, QEL::UI::CBalloonTip* balloon,
                      QWidget* parent = nullptr);
    ~CPLMEventRulePage() override;

    void OnInitPage() override;
    bool OnApply() override;
    void UpdateUI() override;
    CPLMEventRuleLogic& PageLogic() { return m_logic; }

protected:
    CRulePageLogic& Logic() override { return m_logic; }

private:
    CPLMEventRuleLogic m_logic;
};

} // namespace QEL::VY7::Common::Rules
