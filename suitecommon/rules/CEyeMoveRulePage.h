#pragma once
// The rule page of the eye-movement sub-types.

#include "suitecommon/rules/CSubTypeRulePage.h"

namespace QEL::VY7::Common::Rules {

class SUITECOMMON_EXPORT CEyeMoveRulePage : public CSubTypeRulePage {
    Q_OBJECT
public:
    CEyeMoveRulePage(unsigned model, const std::filesystem::path& dbPath, CAnalysisRules* rules,
                     CIAnalysisRuleHandler* handler, QEL::UI::CBalloonTip* balloon,
                     QWidget* parent = nullptr);
};

} // namespace QEL::VY7::Common::Rules
