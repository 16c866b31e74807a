#pragma once
// The rule page of the technician markers' labels and colours.

#include "suitecommon/rules/CSubTypeRulePage.h"

namespace QEL::VY7::Common::Rules {

class SUITECOMMON_EXPORT CTechnicianNotePage : public CSubTypeRulePage {
    Q_OBJECT
public:
    CTechnicianNotePage(unsigned model, const std::filesystem::path& dbPath, CAnalysisRules* rules,
                        CIAnalysisRuleHandler* handler, QEL::UI::CBalloonTip* balloon,
                        QWidget* parent = nullptr);
};

} // namespace QEL::VY7::Common::Rules
