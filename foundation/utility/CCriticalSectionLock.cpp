/*
 * Passes Lock and Unlock on to a recursive mutex, returning 1 once the mutex call is done.
 */
#include "foundation/utility/CCriticalSectionLock.h"

namespace QEL::Util {

CCriticalSectionLock::CCriticalSectionLock() = default;

CCriticalSectionLock::CCriticalSectionLock(const CCriticalSectionLock& /*other*/) : CISyncLock() {}

// Assignment leaves both mutexes as they are, even while one is held.
CCriticalSectionLock& CCriticalSectionLock::operator=(const CCriticalSectionLock& /*other*/) {
    return *this;
}

CCriticalSectionLock::~CCriticalSectionLock() = default;

int CCriticalSectionLock::Lock() {
    m_mutex.lock();
    return 1;
}

int CCriticalSectionLock::Unlock() {
    m_mutex.unlock();
    return 1;
}

} // namespace QEL::Util
