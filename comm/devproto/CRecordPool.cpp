#include "comm/devproto/CRecordPool.h"

#include <algorithm>
#include <atomic>
#include <new>

namespace QEL::Comm {

namespace {

constexpr int kCacheCapacity = 2 * CRecordPool::kBatch;
// Pools beyond this many in one process work without thread caches.
constexpr int kCachedPools = 16;

std::atomic<int> nextPoolId{0};

} // namespace

struct CRecordPool::CacheSlot {
    CRecordPool* pool = nullptr; // the pool this slot is registered with
    // Written by the owning thread only; atomic so GetFreeCount may read it from another.
    std::atomic<int> count{0};
    void* records[kCacheCapacity] = {};

    int Count() const { return count.load(std::memory_order_relaxed); }
    void SetCount(int n) { count.store(n, std::memory_order_relaxed); }
};

struct CRecordPool::ThreadCaches {
    CacheSlot slots[kCachedPools];
};

// Plain values (nothing to destroy): every record passes here twice, and the
// initial-exec model reads them without a call into the loader.
static thread_local void* threadCaches __attribute__((tls_model("initial-exec"))) = nullptr; // ThreadCaches*
static thread_local bool threadEnded __attribute__((tls_model("initial-exec"))) = false;

CRecordPool::ThreadCaches* CRecordPool::MakeLocalCaches() {
    if (threadEnded)
        return nullptr;
    // Hands the caches back when the thread ends.
    struct Reaper {
        ~Reaper() {
            auto* caches = static_cast<ThreadCaches*>(threadCaches);
            if (caches == nullptr)
                return;
            for (CacheSlot& slot : caches->slots) {
                if (slot.pool != nullptr)
                    slot.pool->Unregister(slot);
            }
            delete caches;
            threadCaches = nullptr;
            threadEnded = true;
        }
    };
    auto* caches = new (std::nothrow) ThreadCaches();
    if (caches == nullptr)
        return nullptr;
    threadCaches = caches;
    thread_local Reaper reaper; // constructed here, once per thread
    static_cast<void>(reaper);
    return caches;
}

CRecordPool::CRecordPool(QEL::Util::CISyncLock& lock, Destroy destroy)
    : m_lock(lock), m_destroy(destroy), m_id(nextPoolId.fetch_add(1)) {}

CRecordPool::~CRecordPool() {
    m_lock.Lock();
    std::vector<void*> left;
    left.swap(m_shared);
    for (CacheSlot* slot : m_slots) {
        left.insert(left.end(), slot->records, slot->records + slot->Count());
        slot->SetCount(0);
        slot->pool = nullptr;
    }
    m_slots.clear();
    m_lock.Unlock();
    for (void* record : left)
        m_destroy(record);
}

inline CRecordPool::CacheSlot* CRecordPool::LocalSlot() {
    if (m_id >= kCachedPools)
        return nullptr;
    auto* caches = static_cast<ThreadCaches*>(threadCaches);
    if (caches == nullptr && (caches = MakeLocalCaches()) == nullptr)
        return nullptr;
    CacheSlot& slot = caches->slots[m_id];
    if (slot.pool != this && !Register(slot))
        return nullptr;
    return &slot;
}

bool CRecordPool::Register(CacheSlot& slot) {
    m_lock.Lock();
    bool registered = true;
    try {
        m_slots.push_back(&slot);
        slot.pool = this;
    } catch (...) {
        registered = false;
    }
    m_lock.Unlock();
    return registered;
}

void CRecordPool::Unregister(CacheSlot& slot) {
    m_lock.Lock();
    const auto found = std::find(m_slots.begin(), m_slots.end(), &slot);
    if (found != m_slots.end())
        m_slots.erase(found);
    std::vector<void*> dropped;
    try {
        m_shared.insert(m_shared.end(), slot.records, slot.records + slot.Count());
    } catch (...) {
        dropped.assign(slot.records, slot.records + slot.Count()); // no room: delete rather than leak
    }
    slot.SetCount(0);
    slot.pool = nullptr;
    m_lock.Unlock();
    for (void* record : dropped)
        m_destroy(record);
}

// The common case, kept free of calls: this thread's cache has a record.
void* CRecordPool::Take() {
    auto* caches = static_cast<ThreadCaches*>(threadCaches);
    if (caches != nullptr && m_id < kCachedPools) {
        CacheSlot& slot = caches->slots[m_id];
        const int count = slot.Count();
        if (slot.pool == this && count > 0) {
            slot.SetCount(count - 1);
            return slot.records[count - 1];
        }
    }
    return TakeSlow();
}

void* CRecordPool::TakeSlow() {
    CacheSlot* slot = LocalSlot();
    if (slot == nullptr)
        return TakeShared();
    int count = slot->Count();
    if (count == 0) {
        Refill(*slot);
        count = slot->Count();
        if (count == 0)
            return nullptr;
    }
    slot->SetCount(--count);
    return slot->records[count];
}

// The common case, kept free of calls: this thread's cache has room.
void CRecordPool::Give(void* record) {
    auto* caches = static_cast<ThreadCaches*>(threadCaches);
    if (caches != nullptr && m_id < kCachedPools && record != nullptr) {
        CacheSlot& slot = caches->slots[m_id];
        const int count = slot.Count();
        if (slot.pool == this && count < kCacheCapacity) {
            slot.records[count] = record;
            slot.SetCount(count + 1);
            return;
        }
    }
    GiveSlow(record);
}

void CRecordPool::GiveSlow(void* record) {
    if (record == nullptr)
        return;
    CacheSlot* slot = LocalSlot();
    if (slot == nullptr) {
        GiveShared(record);
        return;
    }
    int count = slot->Count();
    if (count == kCacheCapacity) {
        Spill(*slot);
        count = slot->Count();
        if (count == kCacheCapacity) {
            m_destroy(record); // the shared list could not grow
            return;
        }
    }
    slot->records[count] = record;
    slot->SetCount(count + 1);
}

// Takes up to a batch of the records given back last to the shared list.
void CRecordPool::Refill(CacheSlot& slot) {
    m_lock.Lock();
    const int n = std::min<int>(kBatch, static_cast<int>(m_shared.size()));
    std::copy(m_shared.end() - n, m_shared.end(), slot.records + slot.Count());
    m_shared.resize(m_shared.size() - static_cast<std::size_t>(n));
    slot.SetCount(slot.Count() + n);
    m_lock.Unlock();
}

// Moves the batch this thread gave back first to the shared list.
void CRecordPool::Spill(CacheSlot& slot) {
    m_lock.Lock();
    bool moved = true;
    try {
        m_shared.insert(m_shared.end(), slot.records, slot.records + kBatch);
    } catch (...) {
        moved = false;
    }
    if (moved) {
        std::copy(slot.records + kBatch, slot.records + slot.Count(), slot.records);
        slot.SetCount(slot.Count() - kBatch);
    }
    m_lock.Unlock();
}

void* CRecordPool::TakeShared() {
    m_lock.Lock();
    void* record = nullptr;
    if (!m_shared.empty()) {
        record = m_shared.back();
        m_shared.pop_back();
    }
    m_lock.Unlock();
    return record;
}

void CRecordPool::GiveShared(void* record) {
    m_lock.Lock();
    bool kept = true;
    try {
        m_shared.push_back(record);
    } catch (...) {
        kept = false;
    }
    m_lock.Unlock();
    if (!kept)
        m_destroy(record); // no room to keep it: drop it rather than leak it
}

int CRecordPool::GetFreeCount() {
    m_lock.Lock();
    std::size_t count = m_shared.size();
    for (const CacheSlot* slot : m_slots)
        count += static_cast<std::size_t>(slot->Count());
    m_lock.Unlock();
    return static_cast<int>(count);
}

} // namespace QEL::Comm
