#include "foundation/uitoolkit/CUpdateUIManager.h"

#include "foundation/uitoolkit/CIUpdateUI.h"

namespace QEL::Util::UI {

namespace {
// Set once the instance has been destroyed at process exit.
bool g_managerGone = false;
} // namespace

CUpdateUIManager* CUpdateUIManager::GetInstance() {
    static CUpdateUIManager instance;
    return &instance;
}

CUpdateUIManager::~CUpdateUIManager() {
    observers_.clear();
    g_managerGone = true;
}

void CUpdateUIManager::UpdateUI() {
    // Walk by successor look-up rather than by iterator, so an observer that
    // removes another one during the broadcast cannot invalidate the walk.
    auto it = observers_.begin();
    while (it != observers_.end()) {
        CIUpdateUI* observer = *it;
        observer->UpdateUI();
        it = observers_.upper_bound(observer);
    }
}

void CUpdateUIManager::AddUI(CIUpdateUI* observer) {
    if (observer != nullptr)
        observers_.insert(observer);
}

void CUpdateUIManager::RemoveUI(CIUpdateUI* observer) {
    observers_.erase(observer);
}

void CUpdateUIManager::Forget(CIUpdateUI* observer) {
    if (!g_managerGone)
        GetInstance()->RemoveUI(observer);
}

} // namespace QEL::Util::UI
