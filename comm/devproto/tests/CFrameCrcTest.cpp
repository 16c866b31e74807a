/*
 * Checks the frame CRC against the plain CCRC routine over random data of 0 to 600 bytes.
 */
#include "comm/devproto/internal/CFrameCrc.h"
#include "foundation/utility/CCRC.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using QEL::Comm::VY7::CFrameCrc;

TEST(CFrameCrc, MatchesTheByteWiseCrcForEveryLength) {
    std::mt19937 random(11);
    std::vector<unsigned char> data(600);
    for (unsigned char& b : data)
        b = static_cast<unsigned char>(random());
    for (int length = 0; length <= 600; ++length)
        ASSERT_EQ(CFrameCrc::Compute(data.data(), length),
                  QEL::Util::CCRC::GetCRC1021H(data.data(), length, 0))
            << length;
    const unsigned char check[] = "123456789";
    // 0x31C3 is the well-known check value for polynomial 0x1021 with a start value of 0. A null
    // buffer gives 0 whatever the length.
    EXPECT_EQ(CFrameCrc::Compute(check, 9), 0x31C3);
    EXPECT_EQ(CFrameCrc::Compute(nullptr, 5), 0);
}
