#pragma once
// Observer interface of a window that re-applies its language texts.
//
// An object is registered with CUpdateUIManager for exactly its lifetime:
// from the end of this base's construction to the start of this base's
// destruction. After the language changes, the program calls
// CUpdateUIManager::GetInstance()->UpdateUI() and every live observer reloads
// its visible texts. Observers belong to the user-interface thread.

#include "foundation/uitoolkit/uitoolkit_export.h"

namespace QEL::Util::UI {

class UITOOLKIT_EXPORT CIUpdateUI {
public:
    CIUpdateUI();
    // A copy is a new window object that its owner registers by constructing
    // it normally; copying registers nothing.
    CIUpdateUI(const CIUpdateUI& other);
    // Registration belongs to the object, not its value: nothing is copied.
    CIUpdateUI& operator=(const CIUpdateUI& other);
    virtual ~CIUpdateUI();

    // Reloads every visible text from the language library and repaints.
    virtual void UpdateUI() = 0;
};

} // namespace QEL::Util::UI
