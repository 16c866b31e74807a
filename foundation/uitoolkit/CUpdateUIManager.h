#pragma once
// The process-wide set of live language-refresh observers (CIUpdateUI).
//
// One instance per process, made on the first GetInstance and destroyed at
// process exit. UpdateUI calls every observer once, in ascending object
// address. User-interface thread only: nothing here is locked.

#include "foundation/uitoolkit/uitoolkit_export.h"

#include <cstddef>
#include <set>

namespace QEL::Util::UI {

class CIUpdateUI;

class UITOOLKIT_EXPORT CUpdateUIManager {
public:
    static CUpdateUIManager* GetInstance();

    CUpdateUIManager(const CUpdateUIManager&) = delete;
    CUpdateUIManager& operator=(const CUpdateUIManager&) = delete;

    // Calls UpdateUI() of every registered observer once. An observer that
    // another observer's UpdateUI destroys before its turn is skipped, never
    // called after its destruction.
    void UpdateUI();

    // How many observers are registered.
    std::size_t GetCount() const { return m_observers.size(); }

protected:
    void AddUI(CIUpdateUI* observer);
    void RemoveUI(CIUpdateUI* observer);

private:
    friend class CIUpdateUI;

    CUpdateUIManager() = default;
    ~CUpdateUIManager();

    // Removal from the observer's destructor; a no-op once the instance is
    // gone at process exit, so a late observer cannot touch a destroyed set.
    static void Forget(CIUpdateUI* observer);

    std::set<CIUpdateUI*> m_observers;
};

} // namespace QEL::Util::UI
