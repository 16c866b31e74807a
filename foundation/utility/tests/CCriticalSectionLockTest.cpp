/*
 * Checks that the lock nests within one thread, shuts out other threads when used through its
 * interface pointer, and does not carry a held state into a copy.
 */
#include "foundation/utility/CCriticalSectionLock.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

using QEL::Util::CCriticalSectionLock;
using QEL::Util::CISyncLock;

TEST(CCriticalSectionLock, IsReentrantForTheOwningThread) {
    CCriticalSectionLock lock;
    EXPECT_EQ(lock.Lock(), 1);
    EXPECT_EQ(lock.Lock(), 1);
    EXPECT_EQ(lock.Unlock(), 1);
    EXPECT_EQ(lock.Unlock(), 1);
}

TEST(CCriticalSectionLock, ExcludesOtherThreadsThroughTheInterface) {
    std::unique_ptr<CISyncLock> lock = std::make_unique<CCriticalSectionLock>();
    long counter = 0;
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                lock->Lock();
                // Reading and writing back are separate steps, so two threads inside at once would
                // lose an update and leave the counter below 4 * 20000 = 80000.
                long seen = counter;
                counter = seen + 1;
                lock->Unlock();
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, static_cast<long>(kThreads) * kRounds);
}

TEST(CCriticalSectionLock, CopyIsAnIndependentUnlockedLock) {
    CCriticalSectionLock original;
    // Held across the join: if the copy shared this state, the other thread would block and the
    // test would hang.
    original.Lock();
    CCriticalSectionLock copy(original);
    bool acquired = false;
    std::thread other([&] {
        copy.Lock();
        acquired = true;
        copy.Unlock();
    });
    other.join();
    EXPECT_TRUE(acquired);
    original.Unlock();
}
