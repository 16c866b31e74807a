#pragma once
// The ECG event rule page: the ECG sub-types' display, the heart-rhythm
// thresholds and the ECG channel of the detection.

#include "suitecommon/rules/CECGEventRuleLogic.h"
#include "suitecommon/rules/CRulePageBase.h"

class QComboBox;

namespace QEL::VY7::Common::Rules {

class SUITECOMMON_EXPORT CECGEventRulePage : public CRulePageBase {
    Q_OBJECT
public:
    CECGEventRulePage(unsigned model, const std::filesystem::path& dbPath, CAnalysisRules* rules,
                      CIAnalysisRuleHandler* handler, QEL::UI::CBalloonTip* balloon,
                      QWidget* parent = nullptr);
    ~CECGEventRulePage() override;

    void OnInitPage() override;
    bool OnApply() override;
    void UpdateUI() override;
    CECGEventRuleLogic& PageLogic() { return m_logic; }

protected:
    CRulePageLogic& Logic() override { return m_logic; }

private:
    CECGEventRuleLogic m_logic;
    QComboBox* m_channel = nullptr;
};

} // namespace QEL::VY7::Common::Rules
