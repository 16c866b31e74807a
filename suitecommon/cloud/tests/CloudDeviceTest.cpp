/*
 * Checks, with tables of code pairs, that the device translations swap the family in the upper
 * half of a code and carry the lower half over unchanged.
 */
#include "suitecommon/cloud/CloudDevice.h"

#include <gtest/gtest.h>

using QEL::Cloud::DeviceCloudToLocal;
using QEL::Cloud::DeviceLocalToCloud;

// Two local families can share a cloud one: 0x30001 and 0x20003 both land in 0x10000, so the way
// back cannot tell them apart.
TEST(CloudDeviceTest, LocalCodesMapToTheCloudFamilies) {
    const struct {
        unsigned int local;
        unsigned int cloud;
    } cases[] = {{0x10000, 0x20000}, {0x30001, 0x10001}, {0x40000, 0x30000}, {0x60004, 0x4},
                 {0x50000, 0x0},     {0x20003, 0x10003}, {0x1234, 0x1234},   {0x70005, 0x5}};
    for (const auto& c : cases)
        EXPECT_EQ(DeviceLocalToCloud(c.local), c.cloud) << std::hex << c.local;
}

// A cloud family without a partner falls into 0x60000: 0x90001 gives 0x60001.
TEST(CloudDeviceTest, CloudCodesMapToTheLocalFamilies) {
    const struct {
        unsigned int cloud;
        unsigned int local;
    } cases[] = {{0x4, 0x60004}, {0x10001, 0x30001}, {0x20000, 0x10000}, {0x30000, 0x40000},
                 {0x0, 0x60000}, {0x40002, 0x60002}, {0x90001, 0x60001}};
    for (const auto& c : cases)
        EXPECT_EQ(DeviceCloudToLocal(c.cloud), c.local) << std::hex << c.cloud;
}
