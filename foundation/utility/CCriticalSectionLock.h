#pragma once
// Critical-section lock: a recursive mutex, re-entrant for the owning thread.
// Copying gives a new, unlocked lock, so classes deriving from it stay
// copyable without two objects sharing one mutex.

#include "foundation/utility/CISyncLock.h"
#include "foundation/utility/utility_export.h"

#include <mutex>

namespace QEL::Util {

class UTILITY_EXPORT CCriticalSectionLock : public CISyncLock {
public:
    CCriticalSectionLock();
    CCriticalSectionLock(const CCriticalSectionLock& other);
    CCriticalSectionLock& operator=(const CCriticalSectionLock& other);
    ~CCriticalSectionLock() override;

    // Blocks until entered; returns 1.
    int Lock() override;
    // Leaves once; returns 1.
    int Unlock() override;

private:
    std::recursive_mutex m_mutex;
};

} // namespace QEL::Util
