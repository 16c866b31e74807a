/*
 * Selects the snore variant of the shared sub-type page by passing RulePage::Snore to the base
 * class, which is given everything else unchanged.
 */
#include "suitecommon/rules/CSnoreEventRulePage.h"

namespace QEL::VY7::Common::Rules {

CSnoreEventRulePage::CSnoreEventRulePage(unsigned model, const std::filesystem::path& dbPath,
                                         CAnalysisRules* rules, CIAnalysisRuleHandler* handler,
                                         QEL::UI::CBalloonTip* balloon, QWidget* parent)
    : CSubTypeRulePage(RulePage::Snore, model, dbPath, rules, handler, balloon, parent) {}

} // namespace QEL::VY7::Common::Rules
