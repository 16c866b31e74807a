#pragma once
// The bad-data rule page: the bad-data sub-types' display and the lower and
// upper limit per channel, with Add and Delete (written at once).

#include "suitecommon/rules/CBadDataRuleLogic.h"
#include "suitecommon/rules/CRulePageBase.h"

class QComboBox;
class QLineEdit;

namespace QEL::VY7::Common::Rules {

class SUITECOMMON_EXPORT CBadDataRulePage : public CRulePageBase {
    Q_OBJECT
public:
    CBadDataRulePage(unsigned model, const std::filesystem::path& dbPath, CAnalysisRules* rules,
                     CIAnalysisRuleHandler* handler, QEL::UI::CBalloonTip* balloon,
                     QWidget* parent = nullptr);
    ~CBadDataRulePage() override;

    void OnInitPage() override;
    bool OnApply() override;
    void UpdateUI() override;
    CBadDataRuleLogic& PageLogic() { return m_logic; }

    // The buttons' actions, as a click runs them.
    void OnAdd();
    void OnDelete();

protected:
    CRulePageLogic& Logic() override { return m_logic; }

private:
    void RefillLimits();
    void RefillChannels();

    CBadDataRuleLogic m_logic;
    QComboBox* m_channels = nullptr;
    QLineEdit* m_lower = nullptr;
    QLineEdit* m_upper = nullptr;
};

} // namespace QEL::VY7::Common::Rules
