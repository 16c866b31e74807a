#pragma once
// The rule page of the snore sub-types, the detection's sensitivity and the snore channel.

#include "suitecommon/rules/CSubTypeRulePage.h"

namespace QEL::VY7::Common::Rules {

class SUITECOMMON_EXPORT CSnoreEventRulePage : public CSubTypeRulePage {
    Q_OBJECT
public:
    CSnoreEventRulePage(unsigned model, const std::filesystem::path& dbPath, CAnalysisRules* rules,
                        CIAnalysisRuleHandler* handler, QEL::UI::CBalloonTip* balloon,
                        QWidget* parent = nullptr);
};

} // namespace QEL::VY7::Common::Rules
