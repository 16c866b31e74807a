#pragma once
// The window of the sub-type pages (arousal, eye movement, characteristic
// wave, snore, technician notes): the display grid, the channel lists and, on
// the snore page, the sensitivity edit.

#include "suitecommon/rules/CRulePageBase.h"
#include "suitecommon/rules/CSubTypeRuleLogic.h"

class QComboBox;
class QLineEdit;

namespace QEL::VY7::Common::Rules {

class SUITECOMMON_EXPORT CSubTypeRulePage : public CRulePageBase {
    Q_OBJECT
public:
    CSubTypeRulePage(RulePage page, unsigned model, const std::filesystem::path& dbPath,
                     CAnalysisRules* rules, CIAnalysisRuleHandler* handler, QEL::UI::CBalloonTip* balloon,
                     QWidget* parent = nullptr);
    ~CSubTypeRulePage() override;

    void OnInitPage() override;
    bool OnApply() override;
    void UpdateUI() override;

    CSubTypeRuleLogic& PageLogic() { return m_logic; }
    // Control ids of the channel lists (K-complex first on the characteristic-wave page).
    int ChannelListId(int index) const;

protected:
    CRulePageLogic& Logic() override { return m_logic; }

private:
    CSubTypeRuleLogic m_logic;
    std::vector<QComboBox*> m_lists;
    QLineEdit* m_sensitivity = nullptr;
};

} // namespace QEL::VY7::Common::Rules
