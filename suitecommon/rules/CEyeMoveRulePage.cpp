/*
 * Fixes the shared sub-type page to the eye-movement kind; the constructor only passes its
 * arguments on, and all behaviour comes from CSubTypeRulePage.
 */
#include "suitecommon/rules/CEyeMoveRulePage.h"

namespace QEL::VY7::Common::Rules {

CEyeMoveRulePage::CEyeMoveRulePage(unsigned model, const std::filesystem::path& dbPath, CAnalysisRules* rules,
                                   CIAnalysisRuleHandler* handler, QEL::UI::CBalloonTip* balloon,
                                   QWidget* parent)
    : CSubTypeRulePage(RulePage::EyeMovement, model, dbPath, rules, handler, balloon, parent) {}

} // namespace QEL::VY7::Common::Rules
