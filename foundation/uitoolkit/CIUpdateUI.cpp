/*
 * Ties registration with CUpdateUIManager to construction and destruction; copying skips AddUI,
 * but the destructor of a copy still calls Forget.
 */
#include "foundation/uitoolkit/CIUpdateUI.h"

#include "foundation/uitoolkit/CUpdateUIManager.h"

namespace QEL::Util::UI {

CIUpdateUI::CIUpdateUI() {
    CUpdateUIManager::GetInstance()->AddUI(this);
}

CIUpdateUI::CIUpdateUI(const CIUpdateUI& /*other*/) {}

CIUpdateUI& CIUpdateUI::operator=(const CIUpdateUI& /*other*/) {
    return *this;
}

CIUpdateUI::~CIUpdateUI() {
    CUpdateUIManager::Forget(this);
}

} // namespace QEL::Util::UI
