#pragma once
// The process-wide pool of one streamed record type T.
//
// GetBuffer hands out a record with reference count 1 (a reused record keeps
// its previous payload until filled); T::Deallocate gives it back through
// ReleaseBuffer when its last reference goes. A record that was never handed
// on may go back through ReleaseBuffer directly, its count untouched. The pool
// never shrinks while the process runs. Any thread: each thread works on its
// own cache of free records, and the pool's lock is taken once per batch of
// records (CRecordPool), not per record.
//
// The template is exported, so the pool of a type is one object per process
// whichever library or program first asks for it.

#include "comm/devproto/CRecordPool.h"
#include "comm/devproto/devproto_export.h"
#include "foundation/utility/CCriticalSectionLock.h"

#include <new>

namespace QEL::Comm {

template <typename T>
class DEVPROTO_EXPORT CCommBuffer : public QEL::Util::CCriticalSectionLock {
public:
    static CCommBuffer* GetInstance() {
        static CCommBuffer pool;
        return &pool;
    }

    // Never null except when memory runs out.
    T* GetBuffer() {
        if (void* record = m_records.Take())
            return static_cast<T*>(record);
        return new (std::nothrow) T();
    }

    void ReleaseBuffer(T* record) {
        if (record != nullptr)
            m_records.Give(record);
    }

    // Records waiting in the pool (for tests and diagnostics).
    int GetFreeCount() { return m_records.GetFreeCount(); }

    ~CCommBuffer() override = default;

private:
    CCommBuffer() : m_records(*this, &Destroy) {}
    static void Destroy(void* record) { delete static_cast<T*>(record); }

    CRecordPool m_records;
};

} // namespace QEL::Comm
