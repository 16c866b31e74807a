/*
 * Fixes the shared sub-type page to RulePage::Arousal; the constructor adds no logic of its own
 * and hands its other arguments on unchanged.
 */
#include "suitecommon/rules/CArousalRulePage.h"

namespace QEL::VY7::Common::Rules {

CArousalRulePage::CArousalRulePage(unsigned model, const std::filesystem::path& dbPath, CAnalysisRules* rules,
                                   CIAnalysisRuleHandler* handler, QEL::UI::CBalloonTip* balloon,
                                   QWidget* parent)
    : CSubTypeRulePage(RulePage::Arousal, model, dbPath, rules, handler, balloon, parent) {}

} // namespace QEL::VY7::Common::Rules
