#pragma once
// Intrusive, thread-safe reference count. The creator holds the first
// reference; the Release that drops the count to 0 calls Deallocate() on that
// thread, after which no caller may touch the object.

#include "foundation/utility/utility_export.h"

#include <atomic>
#include <cstdint>

namespace QEL::Util {

class UTILITY_EXPORT CReferenceCounted {
public:
    CReferenceCounted();
    // A copy is a new object: it starts with its own single reference.
    CReferenceCounted(const CReferenceCounted& other);
    // Assignment copies the derived payload only; the target keeps its own count.
    CReferenceCounted& operator=(const CReferenceCounted& other);
    virtual ~CReferenceCounted();

    void Retain();
    // 1 when this call released the last reference (Deallocate() has run), else 0.
    int Release();
    long GetRefCount() const;

protected:
    // Runs once the count reaches 0; as a rule the derived class deletes itself here.
    virtual void Deallocate() = 0;

private:
    std::atomic<std::int32_t> m_refCount;
};

} // namespace QEL::Util
