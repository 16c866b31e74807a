/*
 * Fixes the shared sub-type page to RulePage::Character; the constructor just forwards its
 * arguments, and the page's work is left to CSubTypeRulePage.
 */
#include "suitecommon/rules/CCharacterRulePage.h"

namespace QEL::VY7::Common::Rules {

CCharacterRulePage::CCharacterRulePage(unsigned model, const std::filesystem::path& dbPath,
                                       CAnalysisRules* rules, CIAnalysisRuleHandler* handler,
                                       QEL::UI::CBalloonTip* balloon, QWidget* parent)
    : CSubTypeRulePage(RulePage::Character, model, dbPath, rules, handler, balloon, parent) {}

} // namespace QEL::VY7::Common::Rules
