#pragma once
// The free records of one pooled type, without their type: the machinery
// behind CCommBuffer<T>.
//
// Every thread keeps a small cache of free records per pool; Take and Give
// work on that cache and touch the shared list, under the pool's lock, only
// once per batch (the cache ran empty or full). So the receiving thread and
// the owner's thread, which take and give back the same records, meet on the
// lock once every kBatch records instead of twice per record. A thread's
// cache goes back to the shared list when the thread ends.

#include "comm/devproto/devproto_export.h"
#include "foundation/utility/CISyncLock.h"

#include <vector>

namespace QEL::Comm {

class DEVPROTO_EXPORT CRecordPool {
public:
    // Records move between a thread's cache and the shared list in batches of this many.
    static constexpr int kBatch = 32;
    using Destroy = void (*)(void* record);

    // `lock` guards the shared list; `destroy` deletes a record at the end.
    CRecordPool(QEL::Util::CISyncLock& lock, Destroy destroy);
    CRecordPool(const CRecordPool&) = delete;
    CRecordPool& operator=(const CRecordPool&) = delete;
    // Deletes every free record, also those in the caches of threads still running.
    ~CRecordPool();

    // The free record given back last on this thread, else one from the shared list; null when none is free.
    void* Take();
    void Give(void* record);
    // Free records in the shared list and in every thread's cache.
    int GetFreeCount();

private:
    struct CacheSlot;
    struct ThreadCaches;

    // This thread's caches, made on its first record; null once the thread is ending.
    static ThreadCaches* MakeLocalCaches();
    CacheSlot* LocalSlot();
    void* TakeSlow();
    void GiveSlow(void* record);
    bool Register(CacheSlot& slot);
    void Unregister(CacheSlot& slot);
    void Refill(CacheSlot& slot);
    void Spill(CacheSlot& slot);
    void* TakeShared();
    void GiveShared(void* record);

    QEL::Util::CISyncLock& m_lock;
    const Destroy m_destroy;
    const int m_id;
    std::vector<void*> m_shared;
    std::vector<CacheSlot*> m_slots;
};

} // namespace QEL::Comm
