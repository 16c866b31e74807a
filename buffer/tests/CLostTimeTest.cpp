/*
 * Checks how a buffer's filled seconds and index holes become lost time, and how the resulting
 * stretches answer queries. The first test writes a recording, reopens it for reading and derives
 * the stretches with CLostTime::Of; the second builds them by hand. Both expect half-open ranges,
 * sorted and merged, so a filled run that touches a hole appears as one stretch.
 */
#include "buffer/CLostTime.h"

#include "buffer/CKXBuffer.h"
#include "buffer/tests/RecordingFixture.h"

#include <gtest/gtest.h>

#include <vector>

using QEL::VY7::Buffer::CKXBuffer;
using QEL::VY7::Buffer::CLostTime;
using Stretches = std::vector<CLostTime::Stretch>;
using namespace BufferTest;

namespace {

class CLostTimeTest : public TempFolderTest {};

TEST_F(CLostTimeTest, FilledSecondsAndHolesInTheIndexAreLostInDeviceTime) {
    const FileDataHead head = MakeHead(21, 1, "SpO2");
    {
        CKXBuffer rec(10, 1, 0);
        ASSERT_EQ(rec.Open(m_dir, CKXBuffer::kModeCreate, &head, 1), 1) << rec.GetErrorText();
        for (const int s : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 14, 15, 16, 20})
            rec.WriteTime(s, s * 1000LL);
        ASSERT_EQ(rec.MarkFilled(3, 2), 1);
        ASSERT_EQ(rec.MarkFilled(8, 2), 1); // ends where the hole 10-12 begins: one stretch
    }
    // The writer's scope has ended, so the recording is read back after its writer is gone.
    // Seconds 17 to 19 were not written, which gives 17000 to 20000.
    CKXBuffer rec(10, 1, 0);
    ASSERT_EQ(rec.Open(m_dir, CKXBuffer::kModeRead, nullptr, 0), 1) << rec.GetErrorText();
    EXPECT_EQ(CLostTime::Of(rec).Stretches(), (Stretches{{3000, 5000}, {8000, 13000}, {17000, 20000}}));
    EXPECT_EQ(CLostTime::Of(rec).Shifted(-2000).Stretches(),
              (Stretches{{1000, 3000}, {6000, 11000}, {15000, 18000}}));
}

TEST(CLostTimeQueries, AnswerForHalfOpenStretches) {
    const CLostTime lost(Stretches{{50000, 60000}, {10000, 20000}, {15000, 25000}, {30000, 30000}});
    EXPECT_EQ(lost.Stretches(), (Stretches{{10000, 25000}, {50000, 60000}}))
        << "sorted, merged, empty dropped";
    EXPECT_EQ(lost.Total(), 25000);
    struct Case {
        const char* name;
        std::int64_t from, to, within;
    } windows[] = {
        {"all of it", 0, 100000, 25000},
        {"inside one", 12000, 14000, 2000},
        {"across the edge", 20000, 55000, 10000},
        {"touching the end", 25000, 50000, 0},
        {"reversed", 60000, 10000, 0},
    };
    // Across the edge takes 20000-25000 from the first stretch and 50000-55000 from the second:
    // 5000 + 5000 = 10000.
    for (const Case& c : windows)
        EXPECT_EQ(lost.Within(c.from, c.to), c.within) << c.name;
    EXPECT_TRUE(lost.Contains(10000));
    EXPECT_FALSE(lost.Contains(25000)) << "the end is recorded again";
    EXPECT_FALSE(lost.Contains(9999));
    EXPECT_EQ(lost.NextLossAfter(0), 10000);
    EXPECT_EQ(lost.NextLossAfter(10000), 50000) << "the loss it lies in is no loss after it";
    EXPECT_EQ(lost.NextLossAfter(50000), -1);
    EXPECT_TRUE(CLostTime().IsEmpty());
}

} // namespace
