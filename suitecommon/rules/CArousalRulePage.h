#pragma once
// The rule page of the arousal sub-types and the arousal channel.

#include "suitecommon/rules/CSubTypeRulePage.h"

namespace QEL::VY7::Common::Rules {

class SUITECOMMON_EXPORT CArousalRulePage : public CSubTypeRulePage {
    Q_OBJECT
public:
    CArousalRulePage(unsigned model, const std::filesystem::path& dbPath, CAnalysisRules* rules,
                     CIAnalysisRuleHandler* handler, QEL::UI::CBalloonTip* balloon,
                     QWidget* parent = nullptr);
};

} // namespace QEL::VY7::Common::Rules
