/*
 * Holds only the out-of-line destructor of the abstract rule interface.
 */
#include "suitecommon/review/CIAnalysisRuleHandler.h"

namespace QEL::VY7::Common {

CIAnalysisRuleHandler::~CIAnalysisRuleHandler() = default;

} // namespace QEL::VY7::Common
