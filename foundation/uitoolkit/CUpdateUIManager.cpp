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
    m_observers.clear();
    g_managerGone = true;
}

void CUpdateUIManager::UpdateUI() {
    // Walk by successor look-up rather than by iterator, so an observer that
    // removes another one during the broadcast cannot invalidate the walk.
    auto it = m_observers.begin();
    while (it != m_observers.end()) {
        CIUpdateUI* observer = *it;
        observer->UpdateUI();
        it = m_observers.upper_bound(observer);
    }
}

void CUpdateUIManager::AddUI(CIUpdateUI* observer) {
    if (observer != nullptr)
        m_observers.insert(observer);
}

void CUpdateUIManager::RemoveUI(CIUpdateUI* observer) {
    m_observers.erase(observer);
}

void CUpdateUIManager::Forget(CIUpdateUI* observer) {
    if (!g_managerGone)
        GetInstance()->RemoveUI(observer);
}

} // namespace QEL::Util::UI
