#pragma once
// The rule page of the characteristic-wave sub-types, the K-complex and the spindle channel.

#include "suitecommon/rules/CSubTypeRulePage.h"

namespace QEL::VY7::Common::Rules {

class SUITECOMMON_EXPORT CCharacterRulePage : public CSubTypeRulePage {
    Q_OBJECT
public:
    CCharacterRulePage(unsigned model, const std::filesystem::path& dbPath, CAnalysisRules* rules,
                       CIAnalysisRuleHandler* handler, QEL::UI::CBalloonTip* balloon,
                       QWidget* parent = nullptr);
};

} // namespace QEL::VY7::Common::Rules
