#pragma once
// The process-wide pool of one streamed record type T.
//
// GetBuffer hands out a record with reference count 1 (a reused record keeps
// its previous payload until filled); T::Deallocate gives it back through
// ReleaseBuffer when its last reference goes. The pool never shrinks while the
// process runs. Any thread; the free list is guarded by the pool's lock.
//
// The template is exported, so the pool of a type is one object per process
// whichever library or program first asks for it.

#include "comm/devproto/devproto_export.h"
#include "foundation/utility/CCriticalSectionLock.h"

#include <new>
#include <vector>

namespace QEL::Comm {

template <typename T>
class DEVPROTO_EXPORT CCommBuffer : public QEL::Util::CCriticalSectionLock {
public:
    static CCommBuffer* GetInstance() {
        static CCommBuffer pool;
        return &pool;
    }

    T* GetBuffer() {
        Lock();
        T* record = nullptr;
        if (!freeList.empty()) {
            record = freeList.back();
            freeList.pop_back();
        }
        Unlock();
        if (record == nullptr)
            record = new (std::nothrow) T();
        return record;
    }

    void ReleaseBuffer(T* record) {
        if (record == nullptr)
            return;
        Lock();
        try {
            freeList.push_back(record);
        } catch (...) {
            Unlock();
            delete record; // no room to keep it: drop it rather than leak it
            return;
        }
        Unlock();
    }

    // Records waiting on the free list (for tests and diagnostics).
    int GetFreeCount() {
        Lock();
        const int count = static_cast<int>(freeList.size());
        Unlock();
        return count;
    }

    ~CCommBuffer() override {
        for (T* record : freeList)
            delete record;
    }

private:
    CCommBuffer() = default;

    std::vector<T*> freeList;
};

} // namespace QEL::Comm
