/*
 * Checks that CRandom draws from a half-open range, with the lower bound included and the upper
 * one excluded, for ordinary, empty and very wide ranges and from several threads at once.
 */
#include "foundation/utility/CRandom.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <set>
#include <thread>
#include <vector>

using QEL::Util::CRandom;

TEST(CRandom, StaysInsideTheHalfOpenRange) {
    CRandom random;
    std::set<int> seen;
    // With 63 possible values, 5000 draws give about 79 per value.
    for (int i = 0; i < 5000; ++i) {
        int v = random.GetRandom(0, 63);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 63);
        seen.insert(v);
    }
    // A generator stuck on a few values would make weak cipher keys.
    EXPECT_GT(seen.size(), 50u);
}

TEST(CRandom, DegenerateAndWideRanges) {
    CRandom random;
    // Equal bounds leave the half-open range empty, so the bound itself is returned.
    EXPECT_EQ(random.GetRandom(5, 5), 5);
    EXPECT_EQ(random.GetRandom(-7, -7), -7);
    bool sawNegative = false;
    bool sawPositive = false;
    for (int i = 0; i < 2000; ++i) {
        // The width of this range is 4294967295, which does not fit in an int.
        int v = random.GetRandom(INT_MIN, INT_MAX);
        ASSERT_LT(v, INT_MAX);
        sawNegative |= v < 0;
        sawPositive |= v > 0;
    }
    EXPECT_TRUE(sawNegative);
    EXPECT_TRUE(sawPositive);
}

TEST(CRandom, ConcurrentCallersStayInRange) {
    std::atomic<int> outOfRange{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            CRandom random;
            for (int i = 0; i < 5000; ++i) {
                int v = random.GetRandom(10, 20);
                if (v < 10 || v >= 20)
                    outOfRange.fetch_add(1);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(outOfRange.load(), 0);
}
