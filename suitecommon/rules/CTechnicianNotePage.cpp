/*
 * Fixes the general sub-type page to the technician notes; loading, checking and saving all come
 * from the base class and its logic.
 */
#include "suitecommon/rules/CTechnicianNotePage.h"

namespace QEL::VY7::Common::Rules {

CTechnicianNotePage::CTechnicianNotePage(unsigned model, const std::filesystem::path& dbPath,
                                         CAnalysisRules* rules, CIAnalysisRuleHandler* handler,
                                         QEL::UI::CBalloonTip* balloon, QWidget* parent)
    : CSubTypeRulePage(RulePage::TechnicianNotes, model, dbPath, rules, handler, balloon, parent) {}

} // namespace QEL::VY7::Common::Rules
