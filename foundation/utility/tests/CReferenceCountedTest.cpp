/*
 * Checks the counting rules of CReferenceCounted: an object starts with one reference, and Release
 * returns 1 and calls Deallocate just when the last one goes. Deallocate is the hook that decides
 * what the end means, so one test class counts the calls and another deletes itself.
 */
#include "foundation/utility/CReferenceCounted.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using QEL::Util::CReferenceCounted;

namespace {

class Counted : public CReferenceCounted {
public:
    explicit Counted(std::atomic<int>* deallocations) : m_deallocations(deallocations) {}
    Counted(const Counted&) = default;
    Counted& operator=(const Counted&) = default;
    int payload = 0;

protected:
    // Counting instead of freeing lets the objects live on the stack and be inspected after their
    // last release.
    void Deallocate() override { m_deallocations->fetch_add(1); }

private:
    std::atomic<int>* m_deallocations;
};

} // namespace

TEST(CReferenceCounted, LastReleaseDeallocatesExactlyOnce) {
    std::atomic<int> deallocations{0};
    Counted object(&deallocations);
    EXPECT_EQ(object.GetRefCount(), 1);
    object.Retain();
    EXPECT_EQ(object.GetRefCount(), 2);
    EXPECT_EQ(object.Release(), 0);
    EXPECT_EQ(object.GetRefCount(), 1);
    EXPECT_EQ(deallocations.load(), 0);
    EXPECT_EQ(object.Release(), 1);
    EXPECT_EQ(deallocations.load(), 1);
}

TEST(CReferenceCounted, SelfDeletingObjectEndsOnItsLastRelease) {
    struct SelfDeleting : CReferenceCounted {
        explicit SelfDeleting(bool* gone) : gone(gone) {}
        ~SelfDeleting() override { *gone = true; }
        void Deallocate() override { delete this; }
        bool* gone;
    };
    bool gone = false;
    // Must come from new, because Deallocate runs delete on it. After the last Release the pointer
    // is dead, which is why the flag lives outside the object.
    auto* object = new SelfDeleting(&gone);
    object->Retain();
    EXPECT_EQ(object->Release(), 0);
    EXPECT_FALSE(gone);
    EXPECT_EQ(object->Release(), 1);
    EXPECT_TRUE(gone);
}

TEST(CReferenceCounted, CopiesStartWithTheirOwnSingleReference) {
    std::atomic<int> deallocations{0};
    Counted source(&deallocations);
    source.Retain();
    source.Retain();
    source.payload = 9;
    Counted copy(source);
    EXPECT_EQ(copy.GetRefCount(), 1);
    EXPECT_EQ(copy.payload, 9);
    Counted assigned(&deallocations);
    assigned.Retain();
    // Assignment copies the payload but not the count: the target keeps its own 2 references and
    // the source its 3.
    assigned = source;
    EXPECT_EQ(assigned.GetRefCount(), 2);
    EXPECT_EQ(assigned.payload, 9);
    EXPECT_EQ(source.GetRefCount(), 3);
}

TEST(CReferenceCounted, ConcurrentRetainAndReleaseDeallocateOnce) {
    std::atomic<int> deallocations{0};
    Counted object(&deallocations);
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                // The reference from construction is held throughout, so the count cannot reach
                // zero inside the loop. A lost update among the 80000 pairs would show in the
                // final count.
                object.Retain();
                object.Release();
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(object.GetRefCount(), 1);
    EXPECT_EQ(deallocations.load(), 0);
    EXPECT_EQ(object.Release(), 1);
    EXPECT_EQ(deallocations.load(), 1);
}
