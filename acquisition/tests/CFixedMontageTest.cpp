// Fixed montages per J8 model and the battery choice.

#include "acquisition/CFixedMontage.h"
#include "acquisition/tests/AcqTestSupport.h"

#include "foundation/devicemodels/DeviceModels.h"
#include "suitecommon/CAppConfig.h"
#include "suitecommon/CInitDatabase.h"

#include <gtest/gtest.h>

using QEL::DAq::GetFixedMontage;

TEST(FixedMontage, EachJ8ModelHasItsListInOrderAndOtherModelsNone) {
    // Every J8 list ends with these eleven entries; a model's head goes in front of them, so the
    // base model, with an empty head, gets the tail alone.
    const std::vector<std::uint32_t> tail = {21, 31, 19, 16, 6, 26, 18, 7, 8, 12, 27};
    const struct {
        unsigned model;
        std::vector<std::uint32_t> head;
    } cases[] = {
        {kDeviceJ8, {}},
        {kDeviceJ8Plus, {0x1312, 0x1112, 0x1612}},
        {kDeviceJ8Elite, {0x0A02, 0x0902, 0x0302, 0x0401, 0x0C0B, 0x0D0E, 0x1312}},
        {kDeviceJ8Pro,
         {0x0A02, 0x0902, 0x0302, 0x0702, 0x0502, 0x0401, 0x0801, 0x0601, 0x0C0B, 0x1902, 0x1B01, 0x1718,
          0x0F10, 0x0D0E, 0x1312, 0x1112}},
    };
    // In the order of the cases, head plus tail: 0 + 11, 3 + 11, 7 + 11 and 16 + 11.
    const std::size_t sizes[] = {11, 14, 18, 27};
    int i = 0;
    for (const auto& c : cases) {
        // The 99 put in beforehand must stay in front: the montage is appended to the caller's
        // list, which is not cleared. The size check takes this one entry off again.
        std::vector<std::uint32_t> ids = {99};
        ASSERT_EQ(GetFixedMontage(static_cast<int>(c.model - kDeviceJ8), ids), 1);
        std::vector<std::uint32_t> expected = {99};
        expected.insert(expected.end(), c.head.begin(), c.head.end());
        expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_EQ(ids, expected) << std::hex << c.model;
        EXPECT_EQ(ids.size() - 1, sizes[i++]);
    }
    // The argument is the model's offset from kDeviceJ8; an offset without a list returns 0 and
    // adds nothing.
    for (const int other : {-1, 4, static_cast<int>(kDeviceRQ1000C) - static_cast<int>(kDeviceJ8)}) {
        std::vector<std::uint32_t> ids;
        EXPECT_EQ(GetFixedMontage(other, ids), 0) << other;
        EXPECT_TRUE(ids.empty());
    }
}

TEST(BatteryChoice, TheTypeAlreadySetStoresNothingAndAFirstRunStoresAlkaline) {
    AcqTest::CHubFixture f(true); // a fresh system database: its hub is the first run
    QEL::VY7::Common::CAppConfig config(f.Paths().GetSysDBPath());
    // Neither battery type used here is 7, so reading 0 proves that the load wrote the value.
    int stored = 7;
    ASSERT_EQ(config.LoadBatteryType(stored), 1);
    EXPECT_EQ(stored, 0) << "a first run stores alkaline";
    EXPECT_EQ(f.Hub().GetBatteryType(), 0);

    // The 5 goes straight to the database while the hub still holds 0, so a needless store of 0
    // would show.
    ASSERT_EQ(config.SaveBatteryType(5), 1); // a marker nothing may overwrite
    EXPECT_EQ(f.Hub().ChooseBatteryType(0), 0);
    ASSERT_EQ(config.LoadBatteryType(stored), 1);
    EXPECT_EQ(stored, 5) << "choosing the type already set stores nothing";

    // A real change returns 1 and replaces the marker.
    EXPECT_EQ(f.Hub().ChooseBatteryType(1), 1);
    ASSERT_EQ(config.LoadBatteryType(stored), 1);
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(f.Hub().GetBatteryType(), 1);
    EXPECT_DOUBLE_EQ(f.Hub().GetMaxBatteryTime(), 10.0);

    QEL::DAq::CDeviceHub again(f.Loop(), f.Root() / "battery");
    EXPECT_EQ(again.GetBatteryType(), 1) << "kept across runs";
}
