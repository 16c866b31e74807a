/*
 * Couples the page's window to its logic object: the page owns the logic by value, hands it to the
 * base class through Logic(), and refills its grid from it.
 */
#pragma once
// The sleep-stage rule page: label, colour and shortcut key per stage.

#include "suitecommon/rules/CRulePageBase.h"
#include "suitecommon/rules/CSleepStageRuleLogic.h"

namespace QEL::VY7::Common::Rules {

class SUITECOMMON_EXPORT CSleepStageRulePage : public CRulePageBase {
    Q_OBJECT
public:
    CSleepStageRulePage(unsigned model, const std::filesystem::path& dbPath, CAnalysisRules* rules,
                        CIAnalysisRuleHandler* handler, QEL::UI::CBalloonTip* balloon,
                        QWidget* parent = nullptr);
    ~CSleepStageRulePage() override;

    void OnInitPage() override;
    bool OnApply() override;
    CSleepStageRuleLogic& PageLogic() { return m_logic; }

protected:
    CRulePageLogic& Logic() override { return m_logic; }

private:
    void Refill();

    // Keeps a pointer to this page as its surface, so the two share one lifetime.
    CSleepStageRuleLogic m_logic;
};

} // namespace QEL::VY7::Common::Rules
