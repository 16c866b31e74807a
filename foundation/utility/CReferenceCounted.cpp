/*
 * Counts the owners of an object in one atomic that starts at 1, and lets the last Release trigger
 * Deallocate.
 */
#include "foundation/utility/CReferenceCounted.h"

namespace QEL::Util {

CReferenceCounted::CReferenceCounted() : m_refCount(1) {}

CReferenceCounted::CReferenceCounted(const CReferenceCounted& /*other*/) : m_refCount(1) {}

CReferenceCounted& CReferenceCounted::operator=(const CReferenceCounted& /*other*/) {
    return *this;
}

CReferenceCounted::~CReferenceCounted() = default;

void CReferenceCounted::Retain() {
    m_refCount.fetch_add(1, std::memory_order_seq_cst);
}

int CReferenceCounted::Release() {
    // fetch_sub returns the count before the subtraction, so just one thread sees 1; no member is
    // touched after Deallocate.
    if (m_refCount.fetch_sub(1, std::memory_order_seq_cst) == 1) {
        Deallocate();
        return 1;
    }
    return 0;
}

long CReferenceCounted::GetRefCount() const {
    return m_refCount.load(std::memory_order_relaxed);
}

} // namespace QEL::Util
