/*
 * Checks the shape of a generated GUID text, and that four threads generating at the same time get
 * no duplicates.
 */
#include "foundation/uitoolkit/CGUIDGenerator.h"
#include "foundation/uitoolkit/CQelRegex.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

using QEL::Util::CGUIDGenerator;
using QEL::Util::CQelRegex;

TEST(CGUIDGenerator, TextIsUpperCaseInBracesWithHyphensInPlace) {
    const std::string guid = CGUIDGenerator::GeneratorGUID();
    // 32 digits, 4 hyphens and 2 braces make 38. An ASSERT, because the checks below index into
    // the text.
    ASSERT_EQ(guid.size(), 38u);
    EXPECT_EQ(guid.front(), '{');
    EXPECT_EQ(guid.back(), '}');
    for (std::size_t i : {9u, 14u, 19u, 24u}) {
        EXPECT_EQ(guid[i], '-') << i;
    }
    EXPECT_EQ(CQelRegex().IsGUID(guid, 1), 1) << guid;
    EXPECT_EQ(guid[15], '4') << "version 4";
    // The variant's top two bits are 10, which leaves 8, 9, A or B for this digit.
    EXPECT_NE(std::string("89AB").find(guid[20]), std::string::npos) << "RFC 4122 variant";
}

TEST(CGUIDGenerator, GuidsFromManyThreadsAreDistinct) {
    constexpr int kThreads = 4;
    constexpr int kEach = 500;
    std::vector<std::vector<std::string>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &made] {
            for (int i = 0; i < kEach; ++i) {
                // No lock is needed: the outer vector has its full size before the threads start,
                // and each thread appends only to its own list.
                made[t].push_back(CGUIDGenerator::GeneratorGUID());
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::set<std::string> distinct;
    for (const auto& list : made) {
        distinct.insert(list.begin(), list.end());
    }
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kThreads * kEach));
    EXPECT_EQ(distinct.count(""), 0u);
}
